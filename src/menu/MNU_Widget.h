#pragma once

// Widgets draw, measure and take the input of one element each. A widget
// holds its element's current state (keyframes are copied or interpolated
// into it). The page sends input to the widget of a focusable instance
// together with the instance; the base behaviour of every input operation is
// to notify the instance's handlers and answer false.

#include "menu/MNU_State.h"
#include "menu/MNU_Types.h"

#include <memory>
#include <string>

class MNU_CFocusable;
class MNU_CMaterial;
class MNU_CVisitor;

/// Set only while a hosting widget draws or measures the elements of its
/// linked area: texts draw the text override instead of their own, images
/// the image override instead of their material.
struct MNU_CDrawContext
{
    static inline const std::u16string* pTextOverride = nullptr;
    static inline MNU_CMaterial* pImageOverride = nullptr;
};

class MNU_CWidget
{
public:
    explicit MNU_CWidget(std::unique_ptr<MNU_CState> state) : m_pState(std::move(state)) {}
    virtual ~MNU_CWidget() = default;
    virtual void Accept(MNU_CVisitor&) {}
    virtual void Draw() = 0;
    virtual int32_t GetType() const = 0;
    /// Rectangle kinds: their state's rectangle; other kinds leave box as it is.
    virtual void GetBox(MNU_tdst_Rect* box);
    virtual void SetTime(float) {}
    virtual bool OnKeyDown(MNU_CFocusable* instance, const MNU_tdst_KeyEvent& key);
    virtual bool OnKeyUp(MNU_CFocusable* instance, const MNU_tdst_KeyEvent& key);
    /// false: the page moves the focus to the instance.
    virtual bool OnPointerDown(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer);
    virtual bool OnPointerUp(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer);
    virtual bool OnDoubleClick(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer);
    virtual bool OnPointerMove(MNU_CFocusable* instance, const MNU_tdst_PointerEvent& pointer);
    virtual bool OnPointerEnter(MNU_CFocusable* instance);
    virtual bool OnPointerLeave(MNU_CFocusable* instance);
    virtual void OnStateChanged(MNU_CFocusable*) {}
    virtual bool WantsCapture() const { return false; }
    /// The middle of the box, a quarter of its height above its bottom.
    virtual void GetCursorPosition(MNU_tdst_Point* point);

    MNU_CState* GetState() const { return m_pState.get(); }

protected:
    std::unique_ptr<MNU_CState> m_pState;
};

/// Reserves a rectangle of a page for what the front end draws itself.
class MNU_CPlaceholder : public MNU_CWidget
{
public:
    MNU_CPlaceholder();
    void Accept(MNU_CVisitor& visitor) override;
    void Draw() override {}
    int32_t GetType() const override { return MNU_E_PLACEHOLDER; }
};

/// The image widget's base: the engine binding's image widget draws the
/// material (or the image override) with the state's rectangle and looks.
class MNU_CImage : public MNU_CWidget
{
public:
    MNU_CImage();
    void Accept(MNU_CVisitor& visitor) override;
    void Draw() override {}
    int32_t GetType() const override { return MNU_E_IMAGE; }
    MNU_CMaterial* m_pMaterial = nullptr;
};
