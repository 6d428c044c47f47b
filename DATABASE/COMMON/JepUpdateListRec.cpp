/*
 * Defines, in one translation unit, the runtime class data DECLARE_DYNAMIC declares.
 */
#include "DATABASE/COMMON/JepUpdateListRec.h"

IMPLEMENT_DYNAMIC(CJepUpdateListRec, CObject)
