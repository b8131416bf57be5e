/* The SMT-LIB v2 grammar: one call reads one command and hands it to an
   SmtLib2AbstractParser. Every heap value of a call lives in the parser's
   arena or pools, so an exception thrown by an action leaks nothing. */
%code requires {
#include <string>
#include <vector>
#include "smtlib/smtlib2_abstract_parser.h"
#define BRON_SMTLIB2_PARSER_STYPE_IS_TRIVIAL 1
}

%code {
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <new>

using bron::SmtLib2AbstractParser;
using TermList = std::vector<const bron::Term_*>;
using SortList = std::vector<const bron::DataType*>;
using TextList = std::vector<const char*>;
using AttrList = std::vector<SmtLib2AbstractParser::Attribute>;

int bron_smtlib2_parser_lex(BRON_SMTLIB2_PARSER_STYPE* value, void* scanner);

namespace {

void bron_smtlib2_parser_error(void*, SmtLib2AbstractParser* parser, const char* msg)
{
    parser->handle_error(msg);
}

// A token text after its last use.
void done(SmtLib2AbstractParser* p, char* text)
{
    if (text == p->alloc.buffer) {
        p->alloc.in_use = false;
    }
}

// A text that outlives the token: owned by the arena.
char* keep(SmtLib2AbstractParser* p, const std::string& s)
{
    char* copy = static_cast<char*>(std::malloc(s.size() + 1));
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    std::memcpy(copy, s.c_str(), s.size() + 1);
    p->arena.own_text(copy);
    return copy;
}

char* keep_token(SmtLib2AbstractParser* p, char* text)
{
    char* copy = keep(p, text);
    done(p, text);
    return copy;
}

// The name of a symbol, without the bars of a quoted one.
std::string without_bars(const char* text)
{
    std::size_t n = std::strlen(text);
    return text[0] == '|' && n >= 2 ? std::string(text + 1, n - 2) : std::string(text);
}

std::string unquoted(SmtLib2AbstractParser* p, char* text)
{
    std::string name = without_bars(text);
    done(p, text);
    return name;
}

// A numeral used as a count: refused rather than wrapped when it exceeds limit.
unsigned long count(SmtLib2AbstractParser* p, char* text, unsigned long limit)
{
    unsigned long v = 0;
    if (!bron::parse_count(text, limit, &v)) {
        std::string msg = std::string("numeral too large: ") + text;
        done(p, text);
        p->handle_error(msg.c_str());
    }
    done(p, text);
    return v;
}

// Verbatim text as read: a leaf holds its text, an inner node the values of a
// parenthesised list. The text is built once, at the top, so that nesting
// costs linear time and memory rather than a copy per level.
using Verbatim = SmtLib2AbstractParser::Verbatim;

Verbatim* leaf(SmtLib2AbstractParser* p, const char* text)
{
    Verbatim* v = p->arena.make<Verbatim>();
    v->text = text;
    return v;
}

// The text of v: lists in parentheses, their elements separated by blanks.
char* flatten(SmtLib2AbstractParser* p, const Verbatim* v)
{
    std::string out;
    std::vector<std::pair<const Verbatim*, std::size_t>> stack{{v, 0}};
    while (!stack.empty()) {
        const Verbatim* node = stack.back().first;
        std::size_t next = stack.back().second;
        if (node->items.empty()) {
            out += node->text;
            stack.pop_back();
            continue;
        }
        if (next == node->items.size()) {
            out += ')';
            stack.pop_back();
            continue;
        }
        out += next == 0 ? '(' : ' ';
        ++stack.back().second;
        stack.emplace_back(node->items[next], 0);
    }
    return keep(p, out);
}

template <typename T>
std::vector<T>* new_list(SmtLib2AbstractParser* p, T first)
{
    std::vector<T>* v = p->arena.make<std::vector<T>>();
    v->push_back(first);
    return v;
}

TermList* new_terms(SmtLib2AbstractParser* p, const bron::Term_* first)
{
    TermList* v = p->term_lists.take();
    v->push_back(first);
    return v;
}

const bron::Term_* apply(SmtLib2AbstractParser* p, SmtLib2AbstractParser::SymbolRef* s, TermList* args)
{
    const bron::Term_* t;
    if (args == nullptr) {
        t = s->indexed ? p->make_term(s->name, s->sort, s->indices) : p->make_term(s->name, s->sort);
    } else {
        t = s->indexed ? p->make_term(s->name, s->sort, s->indices, *args) : p->make_term(s->name, s->sort, *args);
        p->term_lists.give(args);
    }
    p->symbol_refs.give(s);
    return t;
}

} // namespace

// The parse stack lives in the parser's arena and doubles when full, without bound.
#define yyoverflow(msg, ss, ss_bytes, vs, vs_bytes, n)        \
    do {                                                      \
        if (!parser->arena.grow_parse_stack(ss, ss_bytes, vs, n)) { \
            parser->handle_error(msg);                        \
        }                                                     \
    } while (0)
}

%define api.pure full
%define api.prefix {bron_smtlib2_parser_}
%define parse.error verbose
%define parse.trace
%lex-param {void* scanner}
%parse-param {void* scanner} {bron::SmtLib2AbstractParser* parser}

%initial-action {
    parser->arena.release();
    parser->alloc.in_use = false;
    parser->term_lists.reset();
    parser->symbol_refs.reset();
}

%union {
    char* text;
    bron::SmtLib2AbstractParser::SymbolRef* sym;
    std::vector<bron::SmtLib2AbstractParser::Attribute>* attrs;
    bron::SmtLib2AbstractParser::Attribute* attr;
    std::vector<const char*>* texts;
    bron::SmtLib2AbstractParser::Verbatim* verbatim;
    std::vector<bron::QNumber>* nums;
    std::vector<unsigned int>* ints;
    std::vector<const bron::Term_*>* terms;
    std::vector<const bron::DataType*>* sorts;
    const bron::Term_* term;
    const bron::DataType* sort;
}

%token END 0 "$end"
%token <text> BINCONSTANT HEXCONSTANT RATCONSTANT NUMERAL STRING SYMBOL KEYWORD
%token TK_EOF
%token TK_AS "as" TK_UNDERSCORE "_" TK_LET "let" TK_BANG "!" TK_FORALL "forall" TK_EXISTS "exists"
%token TK_SET_LOGIC "set-logic" TK_DECLARE_SORT "declare-sort" TK_DEFINE_SORT "define-sort"
%token TK_DECLARE_FUN "declare-fun" TK_DECLARE_CONST "declare-const" TK_DEFINE_FUN "define-fun"
%token TK_DEFINE_CONST "define-const" TK_PUSH "push" TK_POP "pop" TK_ASSERT "assert"
%token TK_CHECK_SAT "check-sat" TK_GET_ASSERTIONS "get-assertions" TK_GET_UNSAT_CORE "get-unsat-core"
%token TK_GET_PROOF "get-proof" TK_SET_OPTION "set-option" TK_GET_INFO "get-info" TK_SET_INFO "set-info"
%token TK_GET_ASSIGNMENT "get-assignment" TK_GET_MODEL "get-model" TK_GET_VALUE "get-value" TK_EXIT "exit"
%token TK_CHECK_SAT_ASSUMPTIONS
%token TK_GET_UNSAT_ASSUMPTIONS "get-unsat-assumptions" TK_RESET_ASSERTIONS "reset-assertions"
%token TK_GET_INTERPOLANT "get-interpolant" TK_CHECK_ALLSAT "check-allsat"
%token TK_INTERNAL_PARSE_TERMS ".internal-parse-terms"
%token '(' ')' '[' ']'

%type <text> info_argument logic_name verbatim_term
%type <verbatim> attribute_value attribute_value_list
%type <sym> term_symbol term_unqualified_symbol
%type <attrs> term_attribute_list
%type <attr> term_attribute
%type <texts> verbatim_term_list
%type <nums> num_list
%type <ints> int_list
%type <terms> term_list define_fun_arg_list
%type <sorts> sort_list sort_param_list
%type <term> a_term annotated_term plain_term term_num_constant
%type <sort> a_sort a_sort_param

%start single_command

%%

single_command: command { YYACCEPT; } ;

command: cmd_set_logic | cmd_declare_sort | cmd_define_sort | cmd_declare_fun | cmd_define_fun | cmd_push
       | cmd_pop | cmd_assert | cmd_check_sat | cmd_get_assertions | cmd_get_unsat_core | cmd_get_proof
       | cmd_set_option | cmd_get_info | cmd_set_info | cmd_get_assignment | cmd_get_model | cmd_get_value
       | cmd_exit | cmd_get_interpolant | cmd_check_allsat | cmd_check_sat_assumptions
       | cmd_get_unsat_assumptions | cmd_reset_assertions | cmd_internal_parse_term | cmd_generic | cmd_error ;

cmd_error: %empty { YYABORT; } ;

cmd_set_logic: '(' TK_SET_LOGIC logic_name ')' { parser->set_logic($3); } ;

logic_name: SYMBOL { $$ = keep_token(parser, $1); }
          | SYMBOL '[' NUMERAL ']' {
                $$ = keep(parser, std::string($1) + "[" + $3 + "]");
                done(parser, $1);
                done(parser, $3);
            } ;

cmd_declare_sort: '(' TK_DECLARE_SORT SYMBOL NUMERAL ')' {
                      std::string name = unquoted(parser, $3);
                      parser->declare_sort(name, count(parser, $4, 1UL << 16));
                  } ;

cmd_define_sort: '(' TK_DEFINE_SORT SYMBOL '(' ')' a_sort ')' {
                     parser->define_sort(unquoted(parser, $3), SortList(), $6);
                 }
               | '(' TK_DEFINE_SORT SYMBOL '(' sort_param_list ')' a_sort ')' {
                     parser->define_sort(unquoted(parser, $3), *$5, $7);
                 } ;

sort_param_list: a_sort_param { $$ = new_list(parser, $1); }
               | sort_param_list a_sort_param { $$ = $1; $$->push_back($2); } ;

a_sort_param: SYMBOL { $$ = parser->declare_sort_param(unquoted(parser, $1)); } ;

cmd_declare_fun: '(' TK_DECLARE_FUN SYMBOL '(' ')' a_sort ')' { parser->declare_function(unquoted(parser, $3), $6); }
               | '(' TK_DECLARE_CONST SYMBOL a_sort ')' { parser->declare_function(unquoted(parser, $3), $4); }
               | '(' TK_DECLARE_FUN SYMBOL '(' sort_list ')' a_sort ')' {
                     $5->push_back($7);
                     std::string name = unquoted(parser, $3);
                     parser->declare_function(name, parser->make_function_sort(*$5));
                 } ;

sort_list: a_sort { $$ = new_list(parser, $1); }
         | sort_list a_sort { $$ = $1; $$->push_back($2); } ;

cmd_define_fun: '(' TK_DEFINE_FUN SYMBOL '(' ')' a_sort a_term ')' {
                    parser->define_function(unquoted(parser, $3), $6, $7);
                }
              | '(' TK_DEFINE_FUN SYMBOL '(' define_fun_arg_list ')' a_sort a_term ')' {
                    parser->pop_let_namespace(true);
                    parser->define_function(unquoted(parser, $3), *$5, $7, $8);
                    parser->term_lists.give($5);
                }
              | '(' TK_DEFINE_CONST SYMBOL a_sort a_term ')' {
                    parser->define_function(unquoted(parser, $3), $4, $5);
                } ;

define_fun_arg_list: '(' SYMBOL a_sort ')' {
                         parser->push_let_namespace(true);
                         const bron::Term_* v = parser->make_fresh_variable($3);
                         parser->define_let_binding(unquoted(parser, $2), v, true);
                         $$ = new_terms(parser, v);
                     }
                   | define_fun_arg_list '(' SYMBOL a_sort ')' {
                         const bron::Term_* v = parser->make_fresh_variable($4);
                         parser->define_let_binding(unquoted(parser, $3), v, true);
                         $$ = $1;
                         $$->push_back(v);
                     } ;

cmd_push: '(' TK_PUSH NUMERAL ')' { parser->push(static_cast<int>(count(parser, $3, INT_MAX))); } ;

cmd_pop: '(' TK_POP NUMERAL ')' { parser->pop(static_cast<int>(count(parser, $3, INT_MAX))); } ;

cmd_assert: '(' TK_ASSERT a_term ')' { parser->assert_formula($3); } ;

cmd_check_sat: '(' TK_CHECK_SAT ')' { parser->check_sat(); } ;

cmd_get_assertions: '(' TK_GET_ASSERTIONS ')' { parser->get_assertions(); } ;

cmd_get_unsat_core: '(' TK_GET_UNSAT_CORE ')' { parser->get_unsat_core(); } ;

cmd_get_proof: '(' TK_GET_PROOF ')' { parser->get_proof(); } ;

cmd_set_option: '(' TK_SET_OPTION KEYWORD NUMERAL ')' {
                    std::string key = $3;
                    done(parser, $3);
                    parser->set_option(key, static_cast<int>(count(parser, $4, INT_MAX)));
                }
              | '(' TK_SET_OPTION KEYWORD RATCONSTANT ')' {
                    std::string key = $3;
                    double v = std::atof($4);
                    done(parser, $3);
                    done(parser, $4);
                    parser->set_option(key, v);
                }
              | '(' TK_SET_OPTION KEYWORD SYMBOL ')' {
                    std::string key = $3;
                    std::string v = $4;
                    done(parser, $3);
                    done(parser, $4);
                    if (v == "true") {
                        parser->set_option(key, 1);
                    } else if (v == "false") {
                        parser->set_option(key, 0);
                    } else if (v == "none") {
                        parser->set_option(key, 0.0);
                    } else {
                        parser->set_option(key, v);
                    }
                }
              | '(' TK_SET_OPTION KEYWORD STRING ')' {
                    std::string key = $3;
                    std::string v = $4;
                    done(parser, $3);
                    done(parser, $4);
                    parser->set_option(key, v);
                } ;

cmd_get_info: '(' TK_GET_INFO KEYWORD ')' {
                  std::string key = $3;
                  done(parser, $3);
                  parser->get_info(key);
              } ;

cmd_set_info: '(' TK_SET_INFO KEYWORD attribute_value ')' {
                  std::string key = $3;
                  done(parser, $3);
                  parser->set_info(key, flatten(parser, $4));
              } ;

info_argument: NUMERAL { $$ = keep_token(parser, $1); }
             | RATCONSTANT { $$ = keep_token(parser, $1); }
             | STRING { $$ = keep_token(parser, $1); } ;

cmd_get_assignment: '(' TK_GET_ASSIGNMENT ')' { parser->get_assignment(); } ;

cmd_get_model: '(' TK_GET_MODEL ')' { parser->get_model(); } ;

cmd_get_value: '(' TK_GET_VALUE '(' verbatim_term_list ')' ')' { parser->get_value(*$4); } ;

cmd_exit: '(' TK_EXIT ')' { parser->exit(); } ;

cmd_get_interpolant: '(' TK_GET_INTERPOLANT '(' ')' ')' { parser->get_interpolant(TextList()); }
                   | '(' TK_GET_INTERPOLANT '(' verbatim_term_list ')' ')' { parser->get_interpolant(*$4); } ;

cmd_check_allsat: '(' TK_CHECK_ALLSAT '(' ')' ')' { parser->check_allsat(TermList()); }
                | '(' TK_CHECK_ALLSAT '(' term_list ')' ')' {
                      parser->check_allsat(*$4);
                      parser->term_lists.give($4);
                  } ;

cmd_check_sat_assumptions: '(' TK_CHECK_SAT_ASSUMPTIONS '(' term_list ')' ')' {
                               parser->check_sat_assumptions(*$4);
                               parser->term_lists.give($4);
                           } ;

cmd_get_unsat_assumptions: '(' TK_GET_UNSAT_ASSUMPTIONS ')' { parser->get_unsat_assumptions(); } ;

cmd_reset_assertions: '(' TK_RESET_ASSERTIONS ')' { parser->reset_assertions(); } ;

cmd_generic: '(' SYMBOL ')' {
                 std::string name = $2;
                 done(parser, $2);
                 parser->generic_command(name);
             }
           | '(' SYMBOL verbatim_term_list ')' {
                 std::string name = $2;
                 done(parser, $2);
                 parser->generic_command(name, *$3);
             } ;

cmd_internal_parse_term: '(' TK_INTERNAL_PARSE_TERMS '(' term_list ')' ')' {
                             parser->internal_set_parsed_terms(*$4);
                             parser->term_lists.give($4);
                         }
                       | '(' TK_INTERNAL_PARSE_TERMS '(' ')' ')' {
                             parser->internal_set_parsed_terms({});
                         } ;

verbatim_term_list: verbatim_term { $$ = new_list<const char*>(parser, $1); }
                  | verbatim_term_list verbatim_term { $$ = $1; $$->push_back($2); } ;

verbatim_term: attribute_value { $$ = flatten(parser, $1); }
             | KEYWORD { $$ = keep_token(parser, $1); } ;

a_term: annotated_term | plain_term ;

annotated_term: '(' TK_BANG a_term term_attribute_list ')' {
                    parser->annotate_term($3, *$4);
                    $$ = $3;
                } ;

term_attribute_list: term_attribute {
                         $$ = parser->arena.make<AttrList>();
                         $$->push_back(*$1);
                     }
                   | term_attribute_list term_attribute { $$ = $1; $$->push_back(*$2); } ;

term_attribute: KEYWORD attribute_value {
                    // A value that is one symbol is its name, as everywhere
                    // else: |a b| is a b, and is written back with its bars.
                    char* value = $2->symbol ? keep(parser, without_bars($2->text)) : flatten(parser, $2);
                    $$ = parser->arena.make<SmtLib2AbstractParser::Attribute>($1, value);
                    done(parser, $1);
                } ;

attribute_value: info_argument { $$ = leaf(parser, $1); }
               | SYMBOL {
                     $$ = leaf(parser, keep_token(parser, $1));
                     $$->symbol = true;
                 }
               | BINCONSTANT { $$ = leaf(parser, keep_token(parser, $1)); }
               | HEXCONSTANT { $$ = leaf(parser, keep_token(parser, $1)); }
               | TK_LET { $$ = leaf(parser, "let"); }
               | TK_AS { $$ = leaf(parser, "as"); }
               | TK_BANG { $$ = leaf(parser, "!"); }
               | TK_FORALL { $$ = leaf(parser, "forall"); }
               | TK_EXISTS { $$ = leaf(parser, "exists"); }
               | '(' ')' { $$ = leaf(parser, "()"); }
               | '(' TK_UNDERSCORE SYMBOL num_list ')' {
                     std::string s = std::string("(_ ") + $3;
                     done(parser, $3);
                     for (const bron::QNumber& q : *$4) {
                         s += " " + q.to_str();
                     }
                     $$ = leaf(parser, keep(parser, s + ")"));
                 }
               | '(' attribute_value_list ')' { $$ = $2; } ;

attribute_value_list: attribute_value {
                          $$ = parser->arena.make<Verbatim>();
                          $$->items.push_back($1);
                      }
                    | KEYWORD {
                          $$ = parser->arena.make<Verbatim>();
                          $$->items.push_back(leaf(parser, keep_token(parser, $1)));
                      }
                    | attribute_value_list attribute_value { $$ = $1; $$->items.push_back($2); }
                    | attribute_value_list KEYWORD {
                          $$ = $1;
                          $$->items.push_back(leaf(parser, keep_token(parser, $2)));
                      } ;

plain_term: '(' begin_define_namespace '(' let_bindings ')' bind_let_bindings a_term ')' {
                parser->pop_let_namespace(false);
                $$ = $7;
            }
          | '(' TK_FORALL '(' define_fun_arg_list ')' a_term ')' {
                $$ = parser->make_forall_term(*$4, $6);
                parser->pop_let_namespace(true);
                parser->term_lists.give($4);
            }
          | '(' TK_EXISTS '(' define_fun_arg_list ')' a_term ')' {
                $$ = parser->make_exists_term(*$4, $6);
                parser->pop_let_namespace(true);
                parser->term_lists.give($4);
            }
          | term_num_constant
          | term_symbol { $$ = apply(parser, $1, nullptr); }
          | '(' term_symbol term_list ')' { $$ = apply(parser, $2, $3); } ;

begin_define_namespace: TK_LET {
                            parser->push_let_namespace(false);
                            parser->let_marks.push_back(parser->let_pending.size());
                        } ;

let_bindings: let_binding | let_binding let_bindings ;

/* The bindings of a let are parallel: each term is read in the scope outside
   the let, so the names are bound only once the whole list is read. */
let_binding: '(' SYMBOL a_term ')' { parser->let_pending.emplace_back(unquoted(parser, $2), $3); } ;

bind_let_bindings: %empty {
                       std::size_t mark = parser->let_marks.back();
                       parser->let_marks.pop_back();
                       for (std::size_t i = mark; i < parser->let_pending.size(); ++i) {
                           parser->define_let_binding(parser->let_pending[i].first, parser->let_pending[i].second, false);
                       }
                       parser->let_pending.resize(mark);
                   } ;

term_symbol: term_unqualified_symbol
           | '(' TK_AS term_unqualified_symbol a_sort ')' { $$ = $3; $$->sort = $4; } ;

term_unqualified_symbol: SYMBOL {
                             $$ = parser->symbol_refs.take();
                             $$->name = unquoted(parser, $1);
                         }
                       | '(' TK_UNDERSCORE SYMBOL num_list ')' {
                             $$ = parser->symbol_refs.take();
                             $$->name = unquoted(parser, $3);
                             $$->indices = *$4;
                             $$->indexed = true;
                         } ;

num_list: NUMERAL {
              $$ = new_list(parser, bron::QNumber::from_str($1));
              done(parser, $1);
          }
        | num_list NUMERAL {
              $$ = $1;
              $$->push_back(bron::QNumber::from_str($2));
              done(parser, $2);
          } ;

term_num_constant: NUMERAL {
                       std::string text = $1;
                       done(parser, $1);
                       $$ = parser->make_number_term(text);
                   }
                 | RATCONSTANT {
                       std::string text = $1;
                       done(parser, $1);
                       $$ = parser->make_number_term(text);
                   }
                 | BINCONSTANT {
                       std::string digits = $1 + 2;
                       done(parser, $1);
                       $$ = parser->make_number_term(digits, digits.size(), 2);
                   }
                 | HEXCONSTANT {
                       std::string digits = $1 + 2;
                       done(parser, $1);
                       $$ = parser->make_number_term(digits, 4 * digits.size(), 16);
                   } ;

term_list: a_term { $$ = new_terms(parser, $1); }
         | term_list a_term { $$ = $1; $$->push_back($2); } ;

a_sort: SYMBOL { $$ = parser->make_sort(unquoted(parser, $1)); }
      | '(' TK_UNDERSCORE SYMBOL int_list ')' { $$ = parser->make_sort(unquoted(parser, $3), *$4); }
      | '(' SYMBOL sort_list ')' { $$ = parser->make_parametric_sort(unquoted(parser, $2), *$3); } ;

int_list: NUMERAL { $$ = new_list(parser, static_cast<unsigned int>(count(parser, $1, UINT_MAX))); }
        | int_list NUMERAL { $$ = $1; $$->push_back(static_cast<unsigned int>(count(parser, $2, UINT_MAX))); } ;

%%
