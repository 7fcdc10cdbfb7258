/*
 * Finds an embedded resource by type and name, ignoring case, in a table of begin and end
 * pointers. The first match wins, and out is left untouched when none matches.
 */
#include "platform/Resources.h"

#include <strings.h>

bool FindInResourceTable(const EmbeddedEntry* table, size_t count, const char* type, const char* name,
                         EmbeddedResource* out)
{
    for (size_t i = 0; i < count; ++i) {
        if (strcasecmp(table[i].type, type) == 0 && strcasecmp(table[i].name, name) == 0) {
            out->data = table[i].begin;
            out->size = static_cast<size_t>(table[i].end - table[i].begin);
            return true;
        }
    }
    return false;
}
