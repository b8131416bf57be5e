#ifndef BRON_THEORIES_BV_OPERATOR_HOOKS_H
#define BRON_THEORIES_BV_OPERATOR_HOOKS_H

// The hook table both clausifiers register: the same operators under the
// same hook names, keyed by the tag's enumerator so that both builds register
// the same operators whatever their numeric tag values.

#include <cstddef>
#include <vector>

#include "terms/symbol_tag.h"

namespace bron {
namespace bv {

// Sets the hook of a tag, growing the table as needed.
template <typename Hook>
void set_hook(std::vector<Hook>& table, SymbolTag::tag tag, Hook hook)
{
    if (table.size() < static_cast<std::size_t>(tag) + 1) {
        table.resize(static_cast<std::size_t>(tag) + 1, nullptr);
    }
    table[tag] = hook;
}

// Registers every hook but that of BV_COMP, which differs between the two.
// Every operator the clausifiers interpret must have a hook: without one a
// term gets free bits.
template <typename C>
void register_operator_hooks(C& c)
{
    typedef typename C::Hook H;
    c.register_hook(SymbolTag::TRUE, static_cast<H>(&C::bool_true));
    c.register_hook(SymbolTag::FALSE, static_cast<H>(&C::bool_false));
    c.register_hook(SymbolTag::AND, static_cast<H>(&C::bool_and));
    c.register_hook(SymbolTag::OR, static_cast<H>(&C::bool_or));
    c.register_hook(SymbolTag::NOT, static_cast<H>(&C::bool_not));
    c.register_hook(SymbolTag::IFF, static_cast<H>(&C::bool_iff));
    c.register_hook(SymbolTag::EQ, static_cast<H>(&C::word_equal));
    c.register_hook(SymbolTag::BV_CONCAT, static_cast<H>(&C::word_concat));
    c.register_hook(SymbolTag::BV_EXTRACT, static_cast<H>(&C::word_sel));
    c.register_hook(SymbolTag::BV_NOT, static_cast<H>(&C::word_not));
    c.register_hook(SymbolTag::BV_AND, static_cast<H>(&C::word_and));
    c.register_hook(SymbolTag::BV_OR, static_cast<H>(&C::word_or));
    c.register_hook(SymbolTag::BV_XOR, static_cast<H>(&C::word_xor));
    c.register_hook(SymbolTag::BV_ULT, static_cast<H>(&C::word_ult));
    c.register_hook(SymbolTag::BV_SLT, static_cast<H>(&C::word_slt));
    c.register_hook(SymbolTag::BV_ULE, static_cast<H>(&C::word_ule));
    c.register_hook(SymbolTag::BV_SLE, static_cast<H>(&C::word_sle));
    c.register_hook(SymbolTag::BV_NEG, static_cast<H>(&C::word_neg));
    c.register_hook(SymbolTag::BV_ADD, static_cast<H>(&C::word_add));
    c.register_hook(SymbolTag::BV_SUB, static_cast<H>(&C::word_sub));
    c.register_hook(SymbolTag::BV_LSHL, static_cast<H>(&C::word_lsl));
    c.register_hook(SymbolTag::BV_LSHR, static_cast<H>(&C::word_lsr));
    c.register_hook(SymbolTag::BV_ASHR, static_cast<H>(&C::word_asr));
    c.register_hook(SymbolTag::BV_ROL, static_cast<H>(&C::word_rol));
    c.register_hook(SymbolTag::BV_ROR, static_cast<H>(&C::word_ror));
    c.register_hook(SymbolTag::BV_ZEXT, static_cast<H>(&C::word_zext));
    c.register_hook(SymbolTag::BV_SEXT, static_cast<H>(&C::word_sext));
    c.register_hook(SymbolTag::BV_MUL, static_cast<H>(&C::word_mul));
    c.register_hook(SymbolTag::BV_UDIV, static_cast<H>(&C::word_udiv));
    c.register_hook(SymbolTag::BV_UREM, static_cast<H>(&C::word_urem));
    c.register_hook(SymbolTag::BV_SDIV, static_cast<H>(&C::word_sdiv));
    c.register_hook(SymbolTag::BV_SREM, static_cast<H>(&C::word_srem));
    c.register_hook(SymbolTag::FP_TO_BV, static_cast<H>(&C::fp_to_bv));
    c.register_hook(SymbolTag::FP_AS_IEEEBV, static_cast<H>(&C::fp_as_ieeebv));
}

} // namespace bv
} // namespace bron

#endif
