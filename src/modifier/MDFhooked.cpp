// The hooked step and modifier types 8, 16, 35 and 36.

#include "modifier/MDFhooked.h"

#include <cstdio>
#include <cstring>

#include "engine/Sound/SNDinterface.h"
#include "engine/Sound/SNDmusic.h"
#include "engine/Sound/SNDvoice.h"
#include "sound/SNDproject.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/SECtors/MDFsector.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "sdk/ERRors/ERRlog.h"

// ------------------------------------------------------------ the step

void MDF_BeginHookedStep(OBJ_tdst_GameObject* object) { MDF_ApplyFlagged(object, MDF_Cul_HookedStep); }

// Second half of the hooked step. It looks at the list and its flags afresh and remembers nothing
// from the first half, so a modifier's hooked and disabled flags should stay the same between the
// two calls if its apply and unapply are to pair up.
void MDF_EndHookedStep(OBJ_tdst_GameObject* object)
{
    if (!object || !(object->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) || !object->pst_Extended) return;
    for (MDF_tdst_Modifier* m = object->pst_Extended->pst_Modifiers; m; m = m->pst_Next)
    {
        if ((m->ul_Flags & MDF_Cul_Disabled) || !(m->ul_Flags & MDF_Cul_HookedStep) || !m->pst_Desc) continue;
        // Type 36 has no unapply, hence the test. The link to the next modifier is read after this
        // call, so an unapply must not free its own modifier.
        if (m->pst_Desc->pfn_Unapply) m->pst_Desc->pfn_Unapply(m, MDF_GetPassGraphicObject(object));
    }
}

void MDF_World_BeginHookedStep(ARR_tdst_PtrValueTable* table)
{
    if (table) WOR_ForEachObject(table, [](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) { MDF_BeginHookedStep(o); });
}

void MDF_World_EndHookedStep(ARR_tdst_PtrValueTable* table)
{
    if (table) WOR_ForEachObject(table, [](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) { MDF_EndHookedStep(o); });
}

// Both halves walk the same class-modifier table, so an object is reached only while it is listed
// there. A null world is ignored.
void MDF_World_PreEngineStep(WOR_tdst_World* world)
{
    if (world) MDF_World_BeginHookedStep(&world->st_EngineTables.st_ClassModifiers);
}

void MDF_World_PostEngineStep(WOR_tdst_World* world)
{
    if (world) MDF_World_EndHookedStep(&world->st_EngineTables.st_ClassModifiers);
}

// ------------------------------------------------------------ sound services

namespace
{
// The entries are positional and must follow the field order of MDF_tdst_SoundServices.
const MDF_tdst_SoundServices kDefaultSound = {
    [] { return SND_gi_EngineRunning != 0 && !SND_gb_SoundOff; },
    [] { return SND_gi_EditorIdFlag != 0; },
    SND_fn_hGetSoundEventHandleFromEditorId,
    SND_PlayEventKeyed,
    [](int slot, uint32_t event) { CMusicManager::GetInstance()->SetSlotEvent(slot, event); },
    [](OBJ_tdst_GameObject* owner, uint32_t key, uint32_t count, const uint32_t* ids, int flag) {
        CVoiceManager* voices = CVoiceManager::GetInstance();
        // The count is taken before AddBank runs, because success is judged by growth: with 3
        // banks before, a result of 4 means added and 3 means not added.
        const int32_t before = voices->GetBankCount();
        return voices->AddBank(owner, key, count, ids, flag) > before;
    },
    [](uint32_t key) { CVoiceManager::GetInstance()->RemoveBank(key); },
    SND_GetMicrophonePosition,
};
}  // namespace

// A writable copy of the defaults. Code in this file calls the sound engine through this table, so
// replacing an entry redirects the loads and destroys below.
MDF_tdst_SoundServices MDF_gst_SoundServices = kDefaultSound;

void MDF_ResetSoundServices() { MDF_gst_SoundServices = kDefaultSound; }

// The order of the tests matters: with sound off the function returns before any handle lookup. Id
// 0x00001234 is then stored as 0xF0001234.
uint32_t MDF_StoreSoundId(uint32_t id)
{
    if (!MDF_gst_SoundServices.pfn_SoundOn()) return id | 0xF0000000u;
    if (MDF_gst_SoundServices.pfn_KeepEditorIds()) return id;
    return id == 0xFFFFFFFFu ? 0 : MDF_gst_SoundServices.pfn_HandleFromEditorId(id);
}

namespace
{

// ------------------------------------------------------------ type 8

void Type8Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void*) { m->ul_Flags |= MDF_Cul_HookedStep; }
// Assigning rather than or-ing drops the hooked flag along with the rest, so the step passes over
// the modifier. Type 8 has no data to free.
void Type8Destroy(MDF_tdst_Modifier* m) { m->ul_Flags = MDF_Cul_Disabled; }
// The plain assignment also clears the disabled flag, which puts the modifier back in the step.
void Type8Reinit(MDF_tdst_Modifier* m) { m->ul_Flags = MDF_Cul_HookedStep; }

// Checks the version and skips the rest, since type 8 keeps nothing. The result is the record's
// size: 4 + 124 + 64 = 192 bytes in the container, 4 + 104 = 108 in the stream.
uint32_t Type8Load(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    const uint32_t version = OBJ_Cursor_U32(&ctx->c);
    // A failed read leaves no meaningful version, so it returns before the mismatch report below
    // can be raised for it.
    if (ctx->c.b_Bad) return 4;
    if (version != 266)
    {
        // The longest text is 32 characters (8 hex digits and a 10-digit version included) plus
        // the terminator, so 48 bytes hold it.
        char detail[48];
        std::snprintf(detail, sizeof detail, "key %08x, version %u", ctx->c.ul_Key, version);
        ERR_ReportFatal(0, "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN", 1048, "version == 266",
                        "Sound modifier inconsistency detected in your BigFile", detail, 1);
    }
    // 124 bytes in the container, 104 in the speed-mode stream; then 64 the stream lacks.
    OBJ_Cursor_Skip(&ctx->c, OBJ_Cursor_Absent(LOA_C_StreamAbsent) ? 104 : 124);
    OBJ_Cursor_Skip(&ctx->c, 64, LOA_C_StreamAbsent);
    m->ul_Flags = MDF_Cul_HookedStep;
    return OBJ_Cursor_Absent(LOA_C_StreamAbsent) ? 108 : 192;
}

// ------------------------------------------------------------ type 16

void Type16Values(MDF_tdst_Type16* d)
{
    *d = MDF_tdst_Type16{};
    // The whole record has just been zeroed, so the state, the fifth and ninth values and the
    // reserved bytes stay 0. Only the non-zero defaults follow.
    d->ul_Version = 256;
    d->ul_Value2 = 1;
    d->f_Value3 = 10.0f;
    d->f_Value4 = 0.5f;
    d->ul_Value6 = 300;
    d->ul_Value7 = 50;
    d->f_Value8 = 0.5f;
}

void Type16Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    // No source is passed here: the defaults go in first, and a source replaces them only if its
    // version is 256.
    auto* d = static_cast<MDF_tdst_Type16*>(MDF_AllocData(m, sizeof(MDF_tdst_Type16), nullptr));
    Type16Values(d);
    if (const auto* s = static_cast<const MDF_tdst_Type16*>(source); s && s->ul_Version == 256)
    {
        // As the load over the source: the version and the nine values.
        std::memcpy(d, s, offsetof(MDF_tdst_Type16, auc_Reserved));
        // The state is not inherited; a copy starts at 0, as after a reinit.
        d->ul_State = 0;
    }
    m->ul_Flags |= MDF_Cul_HookedStep;
}

uint32_t Type16Load(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Type16*>(m->p_Data);
    const uint32_t version = OBJ_Cursor_U32(&ctx->c);
    // Another version consumes only its own word and leaves the values set by Type16Create
    // untouched.
    if (version != 256) return 4;
    d->ul_Version = version;
    d->ul_State = OBJ_Cursor_U32(&ctx->c);
    d->ul_Value2 = OBJ_Cursor_U32(&ctx->c);
    d->f_Value3 = OBJ_Cursor_Float(&ctx->c);
    d->f_Value4 = OBJ_Cursor_Float(&ctx->c);
    d->ul_Value5 = OBJ_Cursor_U32(&ctx->c);
    d->ul_Value6 = OBJ_Cursor_U32(&ctx->c);
    d->ul_Value7 = OBJ_Cursor_U32(&ctx->c);
    d->f_Value8 = OBJ_Cursor_Float(&ctx->c);
    d->ul_Value9 = OBJ_Cursor_U32(&ctx->c);
    OBJ_Cursor_Skip(&ctx->c, 256, LOA_C_StreamAbsent);
    return 296;
}

void Type16Reinit(MDF_tdst_Modifier* m)
{
    m->ul_Flags = MDF_Cul_HookedStep;
    // Only the state is reset; the loaded values survive a reinit.
    if (m->p_Data) static_cast<MDF_tdst_Type16*>(m->p_Data)->ul_State = 0;
}

void Type16Destroy(MDF_tdst_Modifier* m)
{
    MDF_FreeData(m);
    m->ul_Flags = MDF_Cul_Disabled;
}

// ------------------------------------------------------------ type 35

void VoiceCreate(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_VoiceBank*>(MDF_AllocData(m, sizeof(MDF_tdst_VoiceBank), source));
    // The allocation has copied the source's pointer, but each bank owns its id array. The array
    // is therefore duplicated; otherwise both destroys would free the same block.
    if (source && d->pul_Ids && d->ul_IdCount)
    {
        const uint32_t* ids = d->pul_Ids;
        d->pul_Ids = static_cast<uint32_t*>(OBJ_p_Alloc(4 * d->ul_IdCount));
        std::memcpy(d->pul_Ids, ids, 4 * size_t(d->ul_IdCount));
    }
    else if (source)
    {
        // Pointer and count are cleared together, so a count never stands beside a missing array.
        d->pul_Ids = nullptr;
        d->ul_IdCount = 0;
    }
    m->ul_Flags = MDF_Cul_DisplayPass;
}

// Reads the bank key and ids, converts the ids and registers the bank at once, without waiting for
// a step.
uint32_t VoiceLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_VoiceBank*>(m->p_Data);
    OBJ_Cursor_U32(&ctx->c);
    d->ul_BankKey = OBJ_Cursor_U32(&ctx->c);
    const uint32_t n = OBJ_Cursor_U32(&ctx->c);
    // The count is compared by division because 4 * n can wrap in 32 bits: n = 0x40000001 would
    // give 4 and pass a check on the product. This also bounds the allocation below.
    if (ctx->c.b_Bad || n > OBJ_Cursor_Left(&ctx->c) / 4)
    {
        ctx->c.b_Bad = true;
        return 12;
    }
    OBJ_Free(d->pul_Ids);
    d->pul_Ids = n ? static_cast<uint32_t*>(OBJ_p_Alloc(4 * n)) : nullptr;
    d->ul_IdCount = n;
    // Both settings are read once, so all ids of a bank are stored in the same form and the flag
    // passed with them agrees.
    const bool soundOn = MDF_gst_SoundServices.pfn_SoundOn();
    const bool keep = MDF_gst_SoundServices.pfn_KeepEditorIds();
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t id = OBJ_Cursor_U32(&ctx->c);
        // Unlike MDF_StoreSoundId, an id read with sound off is kept unchanged, without the four
        // top bits. With sound on and no editor-id flag, 0xFFFFFFFF becomes 0 and other ids become
        // handles.
        d->pul_Ids[i] = soundOn && !keep ? (id == 0xFFFFFFFFu ? 0 : MDF_gst_SoundServices.pfn_HandleFromEditorId(id)) : id;
    }
    // Must follow the loop, since the bank is handed the converted array. The last argument is 1
    // for handles and 0 for editor ids.
    if (soundOn)
        MDF_gst_SoundServices.pfn_AddVoiceBank(m->pst_Owner, d->ul_BankKey, n, d->pul_Ids, keep ? 0 : 1);
    return 12 + 4 * n;
}

void VoiceDestroy(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_VoiceBank*>(m->p_Data);
    if (!d) return;
    // The bank is removed by key before the ids and the data that holds the key are freed.
    if (MDF_gst_SoundServices.pfn_SoundOn()) MDF_gst_SoundServices.pfn_RemoveVoiceBank(d->ul_BankKey);
    OBJ_Free(d->pul_Ids);
    MDF_FreeData(m);
}

// Types 35 and 36 keep their state through a reinit. For a portal this means the registered flag
// stays set and the next step does not register it again.
void NoReinit(MDF_tdst_Modifier*) {}

// ------------------------------------------------------------ type 36

void PortalCreate(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    MDF_AllocData(m, sizeof(MDF_tdst_Portal), source);
    m->ul_Flags |= MDF_Cul_HookedStep;
}

uint32_t PortalLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Portal*>(m->p_Data);
    // A zero first word ends the record after 4 bytes, and the fields keep what PortalCreate gave
    // them.
    if (!OBJ_Cursor_U32(&ctx->c)) return 4;
    d->ul_Kind = OBJ_Cursor_U32(&ctx->c);
    d->ul_FirstKey = OBJ_Cursor_U32(&ctx->c);
    d->ul_SecondKey = OBJ_Cursor_U32(&ctx->c);
    d->ul_Flags = OBJ_Cursor_U32(&ctx->c);
    return 20;
}

// Registration happens in the first step that reaches the modifier, not at load. The flag then
// turns every later step into a quick return.
void PortalApply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_Portal*>(m->p_Data);
    if (!d || (d->ul_Flags & MDF_Cul_PortalRegistered)) return;
    if (d->ul_Kind == 0)
        MDF_Sector_Register(d->ul_FirstKey, m->pst_Owner);
    else if (d->ul_Kind == 1)
        MDF_Portal_Register(d->ul_FirstKey, d->ul_SecondKey, m->pst_Owner);
    // Set for other kinds too, which register nothing, so they are not looked at again.
    d->ul_Flags |= MDF_Cul_PortalRegistered;
}

void PortalDestroy(MDF_tdst_Modifier* m)
{
    // The kind and keys decide what to unregister, so the data is freed last.
    auto* d = static_cast<MDF_tdst_Portal*>(m->p_Data);
    if (d && d->ul_Kind == 0) MDF_Sector_Unregister(d->ul_FirstKey);
    if (d && d->ul_Kind == 1) MDF_Portal_Unregister(d->ul_FirstKey, d->ul_SecondKey);
    MDF_FreeData(m);
}
}  // namespace

// Apply and unapply are empty operations here and for type 16: the step visits these modifiers but
// nothing happens.
const MDF_tdst_Desc MDF_gst_Desc_Type8 = {8, Type8Create, Type8Destroy, MDF_EmptyOperation, MDF_EmptyOperation,
                                           Type8Load, Type8Reinit, nullptr};
const MDF_tdst_Desc MDF_gst_Desc_Type16 = {16, Type16Create, Type16Destroy, MDF_EmptyOperation, MDF_EmptyOperation,
                                            Type16Load, Type16Reinit, nullptr};
const MDF_tdst_Desc MDF_gst_Desc_VoiceBank = {35, VoiceCreate, VoiceDestroy, MDF_EmptyOperation, MDF_EmptyOperation,
                                               VoiceLoad, NoReinit, nullptr};
// The null unapply is what MDF_EndHookedStep tests for; a portal has work only at the start of the
// step.
const MDF_tdst_Desc MDF_gst_Desc_Portal = {36, PortalCreate, PortalDestroy, PortalApply, nullptr,
                                            PortalLoad, NoReinit, nullptr};
