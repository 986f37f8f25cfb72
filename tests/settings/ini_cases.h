/*
 * Supplies the INI parsing rules as data: each row holds a complete file, the section and key to
 * look up, and the text that must come back. The rows run from letter case and blanks through
 * quotes, missing and repeated entries to the length limit and the line endings. A new rule needs
 * only a new row, as the tests that take the table loop over whatever it returns.
 */
#pragma once

#include <string>
#include <vector>

// The INI reader's rules as a table: file contents, what is asked, what must come back. Read by the reader's
// own test and, on Windows, by the check that our reader and the system's agree.
struct IniCase {
    // Becomes part of a GoogleTest name, so it must be unique in the table and consist of letters,
    // digits and underscores.
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    // Empty for a missing section, a missing key and an empty value alike; the table does not tell
    // them apart.
    std::string expected;
};

// Being inline, the function can be included by several source files without a duplicate
// definition at link time.
inline std::vector<IniCase> IniRuleCases() {
    const std::string k300(300, 'x');
    // One matching pair of quotes is removed and the blanks inside it stay; from ""q"" the outer
    // pair goes and "q" remains. Section names ignore case, so [A] repeats [a] and its keys are
    // not searched. Quotes come off before the cut: a quoted value of 300 gives 259 x, where
    // cutting first would leave an opening quote and 258 x.
    return {IniCase{"plain", "[GUI]\nbutton_OK=OK\n", "GUI", "button_OK", "OK"},
            IniCase{"crlf", "[GUI]\r\nbutton_OK=OK\r\n", "GUI", "button_OK", "OK"},
            IniCase{"key_in_capitals", "[GUI]\nBUTTON_OK=OK\n", "GUI", "button_ok", "OK"},
            IniCase{"section_other_case", "[gui]\nbutton_OK=OK\n", "GUI", "button_OK", "OK"},
            IniCase{"blanks_trimmed", "  [GUI]  \n\t button_OK \t=   spaced out\t \n", "GUI", "button_OK",
                    "spaced out"},
            IniCase{"first_equals_splits", "[a]\nk= x = y \n", "a", "k", "x = y"},
            IniCase{"double_quotes", "[a]\nk=\"  quoted  \"\n", "a", "k", "  quoted  "},
            IniCase{"single_quotes", "[a]\nk='q'\n", "a", "k", "q"},
            IniCase{"one_pair_only", "[a]\nk=\"\"q\"\"\n", "a", "k", "\"q\""},
            IniCase{"unmatched_quotes_kept", "[a]\nk=\"q'\n", "a", "k", "\"q'"},
            IniCase{"lone_quote_kept", "[a]\nk=\"\n", "a", "k", "\""},
            IniCase{"empty_quotes", "[a]\nk=\"\"\n", "a", "k", ""},
            IniCase{"missing_key", "[a]\nk=v\n", "a", "other", ""},
            IniCase{"missing_section", "[a]\nk=v\n", "b", "k", ""},
            IniCase{"key_in_other_section", "[a]\nx=1\n[b]\nk=v\n", "a", "k", ""},
            IniCase{"first_key_wins", "[a]\nk=1\nk=2\n", "a", "k", "1"},
            IniCase{"first_section_only", "[a]\nx=1\n[A]\nk=2\n", "a", "k", ""},
            IniCase{"key_without_equals", "[a]\nk\n", "a", "k", ""},
            IniCase{"before_any_section", "k=v\n[a]\n", "a", "k", ""},
            IniCase{"chinese_value", "[GUI]\nbutton_OK=确定\n", "GUI", "button_OK", "确定"},
            IniCase{"cut_at_259", "[a]\nk=" + k300 + "\n", "a", "k", std::string(259, 'x')},
            IniCase{"exactly_259", "[a]\nk=" + std::string(259, 'y') + "\n", "a", "k", std::string(259, 'y')},
            IniCase{"chinese_cut_in_characters",
                    "[a]\nk=" +
                        [] {
                            // Each of these characters takes three bytes in UTF-8, so the value is
                            // 900 bytes long. A limit counted in bytes would stop after 86
                            // characters and one stray byte.
                            std::string s;
                            for (int i = 0; i < 300; ++i)
                                s += "汉";
                            return s;
                        }() +
                        "\n",
                    "a", "k",
                    [] {
                        // The limit counts characters, so 259 whole ones remain, which are 777
                        // bytes.
                        std::string s;
                        for (int i = 0; i < 259; ++i)
                            s += "汉";
                        return s;
                    }()},
            IniCase{"quoted_long_value_is_cut_and_keeps_no_quote", "[a]\nk=\"" + k300 + "\"\n", "a", "k",
                    std::string(259, 'x')},
            IniCase{"no_final_newline", "[a]\nk=v", "a", "k", "v"},
            IniCase{"cr_only_lines", "[a]\rk=v\r", "a", "k", "v"},
            IniCase{"lone_cr_ends_a_line_among_lf", "[a]\nk=1\rb=2\n", "a", "k", "1"},
            IniCase{"key_after_lone_cr_among_lf", "[a]\nx=1\rk=2\n", "a", "k", "2"},
            IniCase{"key_after_lone_cr_among_crlf", "[a]\r\nx=1\rk=2\r\n", "a", "k", "2"},
            IniCase{"section_after_lone_cr", "[a]\nx=1\r[b]\nk=2\n", "b", "k", "2"},
            IniCase{"blanks_inside_brackets", "[ GUI ]\nbutton_OK=OK\n", "GUI", "button_OK", "OK"},
            IniCase{"tabs_inside_brackets", "[\tGUI \t]\nbutton_OK=OK\n", "gui", "button_OK", "OK"}};
}
