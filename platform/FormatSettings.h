#pragma once
// Number, currency and date conventions of a session. Defaults follow es-CO
// (',' decimal mark, '.' grouping, '$', dd/mm/yyyy). Every routine that
// formats or parses takes the settings explicitly or uses the calling
// thread's current ones (CurrentFormatSettings), which a session may change
// for its own thread with FormatSettingsScope.

#include <array>
#include <string>

namespace plat {

struct FormatSettings {
    char decimalSeparator = ',';
    char thousandSeparator = '.';
    std::string currencyString = "$";
    int currencyFormat = 2;          // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int negCurrFormat = 9;           // 0..15, see Format's %m
    int currencyDecimals = 2;
    char dateSeparator = '/';
    char timeSeparator = ':';
    std::string shortDateFormat = "dd/mm/yyyy";
    std::string longDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
    std::string shortTimeFormat = "hh:nn";
    std::string longTimeFormat = "hh:nn:ss";
    std::string timeAMString = "a. m.";
    std::string timePMString = "p. m.";
    std::array<std::string, 12> shortMonthNames{"ene", "feb", "mar", "abr", "may", "jun",
                                                "jul", "ago", "sep", "oct", "nov", "dic"};
    std::array<std::string, 12> longMonthNames{"enero", "febrero", "marzo",     "abril",   "mayo",      "junio",
                                               "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
    // Index 0 = Sunday.
    std::array<std::string, 7> shortDayNames{"dom", "lun", "mar", "mié", "jue", "vie", "sáb"};
    std::array<std::string, 7> longDayNames{"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"};
    int twoDigitYearCenturyWindow = 50;

    static FormatSettings EsCo();
};

// The calling thread's settings: those of the innermost FormatSettingsScope
// on this thread, else the process defaults (es-CO unless changed with
// SetDefaultFormatSettings before threads start).
const FormatSettings& CurrentFormatSettings();
void SetDefaultFormatSettings(const FormatSettings& settings);

// Installs settings for the current thread while alive. The settings object
// must outlive the scope.
class FormatSettingsScope {
public:
    explicit FormatSettingsScope(const FormatSettings& settings);
    ~FormatSettingsScope();
    FormatSettingsScope(const FormatSettingsScope&) = delete;
    FormatSettingsScope& operator=(const FormatSettingsScope&) = delete;

private:
    const FormatSettings* previous_;
};

}  // namespace plat
