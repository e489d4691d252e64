/*
 * Gives the shared collision context static storage, so its pointers start null.
 */
#include "collision/COLcontext.h"

COL_tdst_Context COL_gst_Context;
