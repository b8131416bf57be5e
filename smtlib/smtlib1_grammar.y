/* The SMT-LIB v1 grammar: one call reads one benchmark. Token texts and
   lists come from the reader's pools, so an exception leaks nothing. */
%code requires {
#include <string>
#include <vector>
#include "smtlib/smtlib1_parser.h"
#define BRON_SMTLIB1_PARSER_STYPE_IS_TRIVIAL 1
}

%code {
#include <new>

using bron::SmtLib1Parser;
using TermList = std::vector<const bron::Term_*>;
using SortList = std::vector<const bron::DataType*>;

int bron_smtlib1_parser_lex(BRON_SMTLIB1_PARSER_STYPE* value, void* scanner);

namespace {

void bron_smtlib1_parser_error(void*, SmtLib1Parser* parser, const char* msg)
{
    parser->handle_error(msg);
}

// A token text's value, the text given back for reuse.
std::string take(SmtLib1Parser* p, std::string* text)
{
    std::string s = std::move(*text);
    p->texts.give(text);
    return s;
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
%define api.prefix {bron_smtlib1_parser_}
%define parse.trace
%lex-param {void* scanner}
%parse-param {void* scanner} {bron::SmtLib1Parser* parser}

%initial-action {
    parser->texts.reset();
    parser->term_lists.reset();
    parser->sort_lists.reset();
}

%union {
    std::string* text;
    const bron::Term_* term;
    std::vector<const bron::Term_*>* terms;
    const bron::DataType* sort;
    std::vector<const bron::DataType*>* sorts;
}

%token <text> VAR FVAR IDENTIFIER BVDECCONSTANT BVBINCONSTANT BVHEXCONSTANT NUMERAL STRING USER_VALUE SYMBOL ATTRIBUTE
%token TK_EOF
%token TK_LET "let" TK_FLET "flet" TK_ASSUMPTION ":assumption" TK_FORMULA ":formula" TK_EXTRAFUNS ":extrafuns"
%token TK_EXTRAPREDS ":extrapreds" TK_EXTRASORTS ":extrasorts" TK_LOGIC ":logic" TK_STATUS ":status"
%token '(' ')' '[' ']' ':'

%type <text> bench_name logic_name status_name term_symbol term_var
%type <term> an_term
%type <terms> an_term_list
%type <sort> sort_symb
%type <sorts> sort_list

%start benchmark

%%

benchmark: '(' IDENTIFIER bench_name bench_attribute_list ')' {
               if (take(parser, $2) != "benchmark") {
                   parser->handle_error("syntax error");
               }
               parser->texts.give($3);
           } ;

bench_name: IDENTIFIER | SYMBOL ;

bench_attribute_list: bench_attribute | bench_attribute_list bench_attribute ;

bench_attribute: TK_LOGIC logic_name { parser->handle_logic(take(parser, $2)); }
               | TK_STATUS status_name { parser->handle_status(take(parser, $2)); }
               | TK_ASSUMPTION an_term { parser->handle_assumption($2); }
               | TK_FORMULA an_term { parser->handle_formula($2); }
               | TK_EXTRASORTS '(' extra_sort_list ')'
               | TK_EXTRAFUNS '(' func_decl_list ')'
               | TK_EXTRAPREDS '(' pred_decl_list ')'
               | ATTRIBUTE STRING {
                     std::string key = take(parser, $1);
                     parser->handle_attribute(key, take(parser, $2));
                 }
               | ATTRIBUTE USER_VALUE {
                     std::string key = take(parser, $1);
                     parser->handle_attribute(key, take(parser, $2));
                 } ;

logic_name: IDENTIFIER
          | IDENTIFIER '[' NUMERAL ']' {
                $$ = $1;
                *$$ += "[" + take(parser, $3) + "]";
            } ;

status_name: IDENTIFIER ;

an_term: '(' begin_define_namespace define_decl an_term ')' {
             $$ = $4;
             parser->pop_define_namespace();
         }
       | term_var { $$ = parser->make_term(take(parser, $1)); }
       | NUMERAL { $$ = parser->make_number_term(take(parser, $1)); }
       | BVDECCONSTANT '[' NUMERAL ']' {
             std::string digits = take(parser, $1).substr(2);
             $$ = parser->make_number_term(digits, take(parser, $3), 10);
         }
       | BVBINCONSTANT {
             std::string digits = take(parser, $1).substr(5);
             $$ = parser->make_number_term(digits, std::to_string(digits.size()), 2);
         }
       | BVHEXCONSTANT {
             std::string digits = take(parser, $1).substr(5);
             $$ = parser->make_number_term(digits, std::to_string(4 * digits.size()), 16);
         }
       | '(' term_symbol an_term_list ')' {
             $$ = parser->make_term(take(parser, $2), *$3);
             parser->term_lists.give($3);
         }
       | '(' term_symbol '[' NUMERAL ']' an_term_list ')' {
             std::string name = take(parser, $2);
             $$ = parser->make_term(name, take(parser, $4), *$6);
             parser->term_lists.give($6);
         }
       | '(' term_symbol '[' NUMERAL ':' NUMERAL ']' an_term_list ')' {
             std::string name = take(parser, $2);
             std::string i1 = take(parser, $4);
             $$ = parser->make_term(name, i1, take(parser, $6), *$8);
             parser->term_lists.give($8);
         }
       | '(' an_term ')' { $$ = $2; } ;

term_symbol: IDENTIFIER | VAR | FVAR | SYMBOL ;

term_var: IDENTIFIER | VAR | FVAR ;

an_term_list: an_term {
                  $$ = parser->term_lists.take();
                  $$->push_back($1);
              }
            | an_term_list an_term { $$ = $1; $$->push_back($2); } ;

begin_define_namespace: TK_LET { parser->push_define_namespace(); }
                      | TK_FLET { parser->push_define_namespace(); } ;

define_decl: '(' VAR an_term ')' { parser->define_symbol(take(parser, $2), $3); }
           | '(' FVAR an_term ')' { parser->define_symbol(take(parser, $2), $3); } ;

extra_sort_list: IDENTIFIER { parser->handle_extrasort(take(parser, $1)); }
               | extra_sort_list IDENTIFIER { parser->handle_extrasort(take(parser, $2)); } ;

func_decl_list: func_decl | func_decl_list func_decl ;

/* One sort declares a constant, more a function from all but the last to the last. */
func_decl: '(' IDENTIFIER sort_list ')' {
               std::string name = take(parser, $2);
               parser->handle_declaration(name, parser->make_sort(*$3));
               parser->sort_lists.give($3);
           } ;

sort_list: sort_symb {
               $$ = parser->sort_lists.take();
               $$->push_back($1);
           }
         | sort_list sort_symb { $$ = $1; $$->push_back($2); } ;

sort_symb: IDENTIFIER { $$ = parser->make_sort(take(parser, $1)); }
         | IDENTIFIER '[' NUMERAL ']' {
               std::string name = take(parser, $1);
               $$ = parser->make_sort(name, take(parser, $3));
           }
         | IDENTIFIER '[' NUMERAL ':' NUMERAL ']' {
               std::string name = take(parser, $1);
               std::string w1 = take(parser, $3);
               $$ = parser->make_sort(name, w1, take(parser, $5));
           } ;

pred_decl_list: pred_decl | pred_decl_list pred_decl ;

pred_decl: '(' IDENTIFIER sort_list ')' {
               std::string name = take(parser, $2);
               $3->push_back(parser->make_bool_sort());
               parser->handle_declaration(name, parser->make_sort(*$3));
               parser->sort_lists.give($3);
           }
         | '(' IDENTIFIER ')' { parser->handle_declaration(take(parser, $2), parser->make_bool_sort()); } ;

%%
