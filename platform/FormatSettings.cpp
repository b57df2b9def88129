/*
 * Keeps process-wide default settings and a per-thread pointer that overrides them. Each scope
 * saves the previous pointer and puts it back on destruction, so scopes on one thread must end in
 * reverse order.
 */
#include "platform/FormatSettings.h"

namespace plat {

namespace {

FormatSettings& processDefaults()
{
    static FormatSettings defaults;
    return defaults;
}

thread_local const FormatSettings* tCurrent = nullptr;

}  // namespace

FormatSettings FormatSettings::EsCo()
{
    return FormatSettings{};
}

const FormatSettings& CurrentFormatSettings()
{
    return tCurrent ? *tCurrent : processDefaults();
}

void SetDefaultFormatSettings(const FormatSettings& settings)
{
    processDefaults() = settings;
}

FormatSettingsScope::FormatSettingsScope(const FormatSettings& settings) : previous_(tCurrent)
{
    tCurrent = &settings;
}

FormatSettingsScope::~FormatSettingsScope()
{
    tCurrent = previous_;
}

}  // namespace plat
