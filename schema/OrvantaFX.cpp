/*
 * Creates one global schema descriptor on demand and frees it, deleting the tables itself when the
 * list does not own them.
 */
#include "schema/OrvantaFX.h"

TOrvantaDef *OrvantaDef = nullptr;

TOrvantaDef::~TOrvantaDef()
{
    if (!OwnsObjects())
        for (TTableDef *table : *this)
            delete table;
}

void CreateOrvantaDef()
{
    if (!OrvantaDef)
        OrvantaDef = new TOrvantaDef(true);
}

void DestroyOrvantaDef()
{
    delete OrvantaDef;
    OrvantaDef = nullptr;
}
