/*
 * Builds the do-nothing driver and installs drivers into a display. The slot list generates the
 * names, the null routines and the layout checks, so the three cannot drift apart. Installation
 * tests pointers, then version, then slots, and writes to the display only once all have passed.
 */
#include "gfx/GDIdriver.h"

#include <cstddef>
#include <cstring>

#include "gfx/GDIdisplay.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{

const char* const kSlotNames[GDI_Cul_DriverSlotCount] = {
#define GDI_DRIVER_SLOT_NAME(index, Name, result, args) #Name,
    GDI_DRIVER_SLOTS(GDI_DRIVER_SLOT_NAME)
#undef GDI_DRIVER_SLOT_NAME
};

// The null routine of a slot type: ignores its arguments, answers 0 / nothing.
template <typename F>
struct NullSlot;
// Splits the slot's pointer type into result and arguments, so Call matches its signature exactly
// and needs no cast.
template <typename R, typename... A>
struct NullSlot<R (*)(A...)>
{
    // R() is also valid for void, so one body serves every slot.
    static R Call(A...) { return R(); }
};

int32_t NullInit(uintptr_t, GDI_tdst_DisplayData*)
{
    return 1;
}

constexpr GDI_tdst_Driver MakeNullDriver()
{
    // Init is assigned after the generated slots; set earlier, it would be overwritten by the
    // routine answering 0.
    GDI_tdst_Driver d{};
#define GDI_DRIVER_SLOT_NULL(index, Name, result, args) d.pfn_##Name = &NullSlot<GDI_tdpfn_##Name>::Call;
    GDI_DRIVER_SLOTS(GDI_DRIVER_SLOT_NULL)
#undef GDI_DRIVER_SLOT_NULL
    d.pfn_Init = &NullInit;
    return d;
}

// The slots in table order, for the checks below.
void* SlotAt(const GDI_tdst_Driver* driver, uint32_t slot)
{
    void* p = nullptr;
    // Relies on the offset checks below: with 8-byte pointers, slot 5 is read at byte 40.
    std::memcpy(&p, reinterpret_cast<const char*>(driver) + slot * sizeof(void*), sizeof(void*));
    return p;
}

}  // namespace

#define GDI_DRIVER_SLOT_ORDER(index, Name, result, args) \
    static_assert(offsetof(GDI_tdst_Driver, pfn_##Name) == (index) * sizeof(void*), "slot " #Name " out of order");
GDI_DRIVER_SLOTS(GDI_DRIVER_SLOT_ORDER)
#undef GDI_DRIVER_SLOT_ORDER

constinit const GDI_tdst_Driver GDI_gst_NullDriver = MakeNullDriver();

const char* GDI_sz_DriverSlotName(uint32_t slot)
{
    return slot < GDI_Cul_DriverSlotCount ? kSlotNames[slot] : nullptr;
}

int32_t GDI_l_FirstMissingSlot(const GDI_tdst_Driver* driver)
{
    for (uint32_t slot = 0; slot < GDI_Cul_DriverSlotCount; ++slot)
        if (!SlotAt(driver, slot)) return int32_t(slot);
    return -1;
}

int32_t GDI_InstallDriver(GDI_tdst_DisplayData* display, const GDI_tdst_Driver* driver, uint32_t version)
{
    if (!display || !driver) return 0;
    // The version is compared before any slot is read.
    if (version != GDI_Cul_DriverVersion)
    {
        ERR_LogPrintf("Renderer driver refused: version %u, expected %u\n", version, GDI_Cul_DriverVersion);
        return 0;
    }
    if (int32_t missing = GDI_l_FirstMissingSlot(driver); missing >= 0)
    {
        ERR_LogPrintf("Renderer driver refused: slot %d (%s) is null\n", missing, kSlotNames[missing]);
        return 0;
    }
    display->st_Driver = *driver;
    return 1;
}
