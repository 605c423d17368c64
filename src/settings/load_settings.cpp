#include "settings/load_settings.h"

#include "core/crc32.h"

void LoadSettings() {
    BuildCrc32Table(Crc32Table);
}
