/*
 * Turns the POSIX locale set in the environment into a Windows language identifier. The first
 * non-empty variable supplies a locale name, which is split into language, territory and modifier,
 * while the codeset is dropped. These pieces are looked up in a fixed table from the most specific
 * form to the bare language, and US English is the answer when no form is listed.
 */
#include "platform/system_language.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

// A row of the table. Names are compared exactly, case included, so a row has to be spelled the
// way the lookup builds it: language, _TERRITORY, @modifier, with no codeset.
struct LocaleEntry {
    std::string_view name; // "ll" (language default) or "ll_TT"
    // For example, 0x0807 is sublanguage 2 (0x0807 >> 10) of primary language 0x07, which it
    // shares with 0x0407.
    LangId id;
};

// Windows identifiers of the locales a POSIX system names. A bare language gives its usual sublanguage.
constexpr std::array kLocales = std::to_array<LocaleEntry>({
    // Arabic
    {"ar", 0x0401},
    {"ar_SA", 0x0401},
    {"ar_IQ", 0x0801},
    {"ar_EG", 0x0C01},
    {"ar_LY", 0x1001},
    {"ar_DZ", 0x1401},
    {"ar_MA", 0x1801},
    {"ar_TN", 0x1C01},
    {"ar_OM", 0x2001},
    {"ar_YE", 0x2401},
    {"ar_SY", 0x2801},
    {"ar_JO", 0x2C01},
    {"ar_LB", 0x3001},
    {"ar_KW", 0x3401},
    {"ar_AE", 0x3801},
    {"ar_BH", 0x3C01},
    {"ar_QA", 0x4001},
    // Chinese
    {"zh", 0x0804},
    {"zh_TW", 0x0404},
    {"zh_CN", 0x0804},
    {"zh_HK", 0x0C04},
    {"zh_SG", 0x1004},
    {"zh_MO", 0x1404},
    {"cs", 0x0405},
    {"cs_CZ", 0x0405},
    {"da", 0x0406},
    {"da_DK", 0x0406},
    // German
    {"de", 0x0407},
    {"de_DE", 0x0407},
    {"de_CH", 0x0807},
    {"de_AT", 0x0C07},
    {"de_LU", 0x1007},
    {"de_LI", 0x1407},
    {"el", 0x0408},
    {"el_GR", 0x0408},
    // English
    {"en", 0x0409},
    {"en_US", 0x0409},
    {"en_GB", 0x0809},
    {"en_AU", 0x0C09},
    {"en_CA", 0x1009},
    {"en_NZ", 0x1409},
    {"en_IE", 0x1809},
    {"en_ZA", 0x1C09},
    {"en_JM", 0x2009},
    {"en_BZ", 0x2809},
    {"en_TT", 0x2C09},
    {"en_ZW", 0x3009},
    {"en_PH", 0x3409},
    {"en_IN", 0x4009},
    {"en_MY", 0x4409},
    {"en_SG", 0x4809},
    // Spanish (es_ES is the modern sort, as Windows installs it)
    {"es", 0x0C0A},
    {"es_ES", 0x0C0A},
    {"es_MX", 0x080A},
    {"es_GT", 0x100A},
    {"es_CR", 0x140A},
    {"es_PA", 0x180A},
    {"es_DO", 0x1C0A},
    {"es_VE", 0x200A},
    {"es_CO", 0x240A},
    {"es_PE", 0x280A},
    {"es_AR", 0x2C0A},
    {"es_EC", 0x300A},
    {"es_CL", 0x340A},
    {"es_UY", 0x380A},
    {"es_PY", 0x3C0A},
    {"es_BO", 0x400A},
    {"es_SV", 0x440A},
    {"es_HN", 0x480A},
    {"es_NI", 0x4C0A},
    {"es_PR", 0x500A},
    {"es_US", 0x540A},
    {"fi", 0x040B},
    {"fi_FI", 0x040B},
    // French
    {"fr", 0x040C},
    {"fr_FR", 0x040C},
    {"fr_BE", 0x080C},
    {"fr_CA", 0x0C0C},
    {"fr_CH", 0x100C},
    {"fr_LU", 0x140C},
    {"fr_MC", 0x180C},
    {"he", 0x040D},
    {"he_IL", 0x040D},
    {"hu", 0x040E},
    {"hu_HU", 0x040E},
    {"is", 0x040F},
    {"is_IS", 0x040F},
    {"it", 0x0410},
    {"it_IT", 0x0410},
    {"it_CH", 0x0810},
    {"ja", 0x0411},
    {"ja_JP", 0x0411},
    {"ko", 0x0412},
    {"ko_KR", 0x0412},
    {"nl", 0x0413},
    {"nl_NL", 0x0413},
    {"nl_BE", 0x0813},
    {"nb", 0x0414},
    {"nb_NO", 0x0414},
    {"nn", 0x0814},
    {"nn_NO", 0x0814},
    {"pl", 0x0415},
    {"pl_PL", 0x0415},
    {"pt", 0x0816},
    {"pt_BR", 0x0416},
    {"pt_PT", 0x0816},
    {"ro", 0x0418},
    {"ro_RO", 0x0418},
    {"ru", 0x0419},
    {"ru_RU", 0x0419},
    // Croatian, Serbian (Latin and Cyrillic), Bosnian share the primary language 0x1A
    {"hr", 0x041A},
    {"hr_HR", 0x041A},
    {"sr", 0x0C1A},
    {"sr_RS", 0x0C1A},
    {"sr_ME", 0x0C1A},
    {"sr@latin", 0x081A},
    {"sr_RS@latin", 0x081A},
    {"sr_ME@latin", 0x081A},
    {"bs", 0x141A},
    {"bs_BA", 0x141A},
    {"sk", 0x041B},
    {"sk_SK", 0x041B},
    {"sq", 0x041C},
    {"sq_AL", 0x041C},
    {"sv", 0x041D},
    {"sv_SE", 0x041D},
    {"sv_FI", 0x081D},
    {"th", 0x041E},
    {"th_TH", 0x041E},
    {"tr", 0x041F},
    {"tr_TR", 0x041F},
    {"id", 0x0421},
    {"id_ID", 0x0421},
    {"uk", 0x0422},
    {"uk_UA", 0x0422},
    {"be", 0x0423},
    {"be_BY", 0x0423},
    {"sl", 0x0424},
    {"sl_SI", 0x0424},
    {"et", 0x0425},
    {"et_EE", 0x0425},
    {"lv", 0x0426},
    {"lv_LV", 0x0426},
    {"lt", 0x0427},
    {"lt_LT", 0x0427},
    {"fa", 0x0429},
    {"fa_IR", 0x0429},
    {"vi", 0x042A},
    {"vi_VN", 0x042A},
    {"bg", 0x0402},
    {"bg_BG", 0x0402},
    {"ca", 0x0403},
    {"ca_ES", 0x0403},
    {"hi", 0x0439},
    {"hi_IN", 0x0439},
    {"ms", 0x043E},
    {"ms_MY", 0x043E},
});

// Scans from the front and returns the first match, so rows may stand in any order, but a second
// row with the same name would never be reached. The pointer leads into the static table and stays
// valid; nullptr means the name is not listed.
const LangId* Find(std::string_view name) {
    const auto it =
        std::find_if(kLocales.begin(), kLocales.end(), [&](const LocaleEntry& e) { return e.name == name; });
    return it == kLocales.end() ? nullptr : &it->id;
}

} // namespace

// "de_BE.UTF-8" loses its codeset, "de_BE" is not listed, and "de" gives 0x0407. "sr_BA@latin"
// fails as a whole and as "sr_BA", then "sr@latin" gives 0x081A.
LangId LangIdFromLocaleName(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    std::string_view modifier;
    // The modifier has to come off before the codeset: in "sr_RS.UTF-8@latin" it stands after the
    // dot, and cutting at the dot first would lose it.
    if (const auto at = locale.find('@'); at != std::string_view::npos) {
        // The "@" stays in the modifier, so that joining the pieces again gives the table's
        // spelling.
        modifier = locale.substr(at);
        locale = locale.substr(0, at);
    }
    if (const auto dot = locale.find('.'); dot != std::string_view::npos)
        locale = locale.substr(0, dot);
    // Without a territory this is npos, and substr then takes the whole of `locale` as the
    // language.
    const auto underscore = locale.find('_');
    const std::string_view language = locale.substr(0, underscore);

    const std::string full = std::string(locale) + std::string(modifier);
    // The modifier is tried first because it can change the result: "sr_RS@latin" gives 0x081A,
    // plain "sr_RS" 0x0C1A.
    if (const LangId* id = Find(full))
        return *id;
    // Here an unlisted modifier is dropped: "de_DE@euro" gives 0x0407.
    if (const LangId* id = Find(locale))
        return *id;
    // A territory Windows has no identifier for: the language's usual sublanguage.
    if (const LangId* id = Find(std::string(language) + std::string(modifier)))
        return *id;
    if (const LangId* id = Find(language))
        return *id;
    // "C", "POSIX" and an empty name end here, as no row carries them.
    return kLangIdEnglishUS;
}

LangId SystemDefaultLangId() {
    // An empty variable counts as unset: an empty LC_ALL and LC_MESSAGES with LANG=fr_CA.UTF-8
    // give 0x0C0C. The first non-empty one decides even when its language is not listed, so
    // LC_ALL=C hides LANG and gives US English.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return LangIdFromLocaleName(value);
    }
    return kLangIdEnglishUS;
}

} // namespace platform
