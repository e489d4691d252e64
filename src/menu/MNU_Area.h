#pragma once

// Areas: named time lines of elements. A page, a plain area, a button or
// check box template, or a pointer cursor. An area owns its elements, drawn
// in order; a playing area advances with every update.

#include "menu/MNU_Element.h"

class MNU_CArea
{
public:
    virtual ~MNU_CArea() = default;
    virtual void Accept(MNU_CVisitor& visitor);
    virtual void Update(float frameTime);
    virtual void Draw();
    virtual int32_t GetKind() const { return MNU_E_AREA; }

    /// Moves every element to time (seconds).
    void SetTime(float time, bool runActions);
    void SetVisible(uint8_t visible, bool alsoElements);
    /// The union of the elements' boxes and (0, 0, 0, 0).
    MNU_tdst_Rect GetBounds() const;
    void AddElement(std::unique_ptr<MNU_CElement> element) { m_Elements.push_back(std::move(element)); }

    void SetName(const char* name) { MNU_CopyName(m_szName, name); }
    const char* GetName() const { return m_szName; }
    const std::vector<std::unique_ptr<MNU_CElement>>& GetElements() const { return m_Elements; }

    float m_fTime = 0;
    int32_t m_iFrameDuration = 100;  ///< milliseconds a frame
    uint8_t m_bPlaying = 0;
    uint8_t m_bVisible = 1;

protected:
    char m_szName[MNU_MAX_NAME] = {};
    std::vector<std::unique_ptr<MNU_CElement>> m_Elements;
};

/// A pointer cursor: its elements are drawn with the hot spot on the pointer
/// position that the caller pushed on the display stack.
class MNU_CCursor : public MNU_CArea
{
public:
    void Accept(MNU_CVisitor& visitor) override;
    void Draw() override;
    int32_t GetKind() const override { return MNU_E_CURSOR; }
    /// The negated hot spot of the package's `HOTSPOT`.
    int16_t m_wHotSpotX = 0;
    int16_t m_wHotSpotY = 0;
};
