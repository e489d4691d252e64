#pragma once

// The package builder: reads one package file (markup, MNU_CXmlDoc) and
// builds its objects through the factory. The package and every object the
// builder creates accept it in turn; each visit operation reads the elements
// of its own object from the document's cursor, looking children up in the
// format's order (a lookup only moves forward, so children must appear in
// that order; optional ones may be left out).
//
// Use: construct for (package, root folder, loaded packages); LoadFile; the
// package accepts the builder; then ask Failed(). Bad content (a keyword
// outside its table, a missing required element, a number out of its range,
// a frame rate of 0, two keyframes at one index, a movie element, a slider
// range that is empty, an area shown inside itself or areas shown inside
// each other deeper than the display stack holds) stops the
// build with one log line naming the file and the element path, and the
// caller must delete the half-built package. Links are resolved at the end;
// those whose area was not found are counted.

#include "menu/MNU_Visitor.h"
#include "menu/MNU_XmlDoc.h"

#include <cstdint>
#include <string>
#include <vector>

class MNU_CElement;

class MNU_CLoadVisitor : public MNU_CWidgetVisitor
{
public:
    /// root is not empty, has no trailing backslash and no doubled separator;
    /// packages (may be null) is copied.
    MNU_CLoadVisitor(MNU_CPackage* pPackage, const char* szRootPath, const std::vector<MNU_CPackage*>* packages);

    /// Reads root\path (a backslash is put between them unless path starts
    /// with one) through ReadFile and parses it. False when the path runs
    /// past 1023 bytes, the file cannot be read or the markup is bad.
    virtual bool LoadFile(const char* szPath);

    void VisitPackage(MNU_CPackage* package) override;
    void VisitMaterial(MNU_CMaterial* material) override;
    void VisitExternalFont(FNT_CFont* font) override;
    void VisitArea(MNU_CArea* area) override;
    void VisitPage(MNU_CPage* page) override;
    void VisitButton(MNU_CButton* area) override;
    void VisitCheckBox(MNU_CCheckBox* area) override;
    void VisitCursor(MNU_CCursor* area) override;
    void VisitElement(MNU_CElement* element) override;
    void VisitFocusable(MNU_CFocusable* element) override;
    void VisitKeyframe(MNU_CKeyframe* keyframe) override;
    void VisitState(MNU_CState* state) override;
    void VisitPositionState(MNU_CPositionState* state) override;
    void VisitRectState(MNU_CRectState* state) override;
    void VisitImageState(MNU_CImageState* state) override;
    void VisitTextState(MNU_CTextState* state) override;
    void VisitGotoFrameAction(MNU_CGotoFrameAction* action) override;
    void VisitStopAction(MNU_CStopAction* action) override;
    void VisitContinueAction(MNU_CContinueAction* action) override;
    void VisitAreaLink(MNU_CAreaLink* link) override;
    void VisitAreaInstance(MNU_CAreaInstance* widget) override;
    void VisitButtonInstance(MNU_CButtonInstance* widget) override;
    void VisitImage(MNU_CImage* widget) override;
    void VisitText(MNU_CText* widget) override;
    void VisitList(MNU_CList* widget) override;
    void VisitEditBox(MNU_CEditBox* widget) override;
    void VisitSlider(MNU_CSlider* widget) override;

    /// True when the content was refused; GetError() holds the log line.
    bool Failed() const { return !m_strError.empty(); }
    const std::string& GetError() const { return m_strError; }
    float GetVersion() const { return m_fVersion; }
    /// The area named by LASTACTIVEAREA, null without one.
    MNU_CArea* GetLastActiveArea() const { return m_pLastActiveArea; }
    /// Links whose area was named but not found.
    int32_t GetUnresolvedCount() const { return m_iUnresolved; }

protected:
    /// Reads the whole file at path (an engine path with backslashes) into
    /// text. The default reads the disk; the engine binding reads its pack.
    virtual bool ReadFile(const std::string& path, std::string* text);

    MNU_CXmlDoc m_xml;

private:
    struct ContentError
    {
    };

    [[noreturn]] void Refuse(const char* key, const char* what);
    bool Find(const char* tag);
    void Require(const char* tag);
    void Enter();
    void Leave();
    /// The current child's text up to its first zero byte.
    std::string Text() const;
    int32_t Int(const char* key, int64_t lo, int64_t hi);
    float Real(const char* key);
    void Ints(const char* key, int32_t* out, int count, int64_t lo, int64_t hi);
    void Reals(const char* key, float* out, int count);
    int32_t Keyword(const char* key, int32_t tagType, const std::string& text);
    std::string FontName(const char* key);
    void ReadLink(const char* tag, MNU_CAreaLink& link, bool optional);
    /// The entries of the TIMINGS (or STATES) child just found.
    void ReadTimings(MNU_CButton* area, int count);

    /// For each child of the container: make(kind of its tag), read it, add it.
    template <class Make, class Add>
    void ReadEach(int32_t tagType, Make&& make, Add&& add);

    void ReadPackage();
    void ReadMaterials();
    void ReadFontSubstitutes(const std::string& fontsFolder);
    void ReadFonts(const std::string& fontsFolder);
    void ReadAreas();
    void ReadElements(MNU_CArea* area);
    void ReadKeyframes(MNU_CElement* element);
    void ReadActions(MNU_CKeyframe* keyframe);
    void CheckHosting();

    std::vector<MNU_CPackage*> m_Packages;
    std::string m_strRootPath;
    std::string m_strFile;
    std::vector<std::string> m_Path;  ///< tags from the root to the container
    std::string m_strError;
    float m_fVersion = 0;
    MNU_CArea* m_pLastActiveArea = nullptr;
    int32_t m_iUnresolved = 0;
};
