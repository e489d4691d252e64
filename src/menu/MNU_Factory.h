#pragma once

// The one factory through which every package object is made, so that the
// engine binding can supply its own classes where the framework leaves
// drawing and file access to the engine: image widgets, text and placeholder
// widgets, materials, and the builder that reads package files.

#include "menu/MNU_Area.h"
#include "menu/MNU_Material.h"
#include "menu/MNU_Visitor.h"
#include "menu/MNU_Widget.h"

#include <memory>
#include <string>
#include <vector>

class MNU_CWidgetFactory
{
public:
    virtual ~MNU_CWidgetFactory() = default;
    virtual MNU_CWidget* CreateImage() = 0;
    virtual MNU_CWidget* CreateText() = 0;
    virtual MNU_CWidget* CreatePlaceholder() = 0;
    virtual MNU_CMaterial* CreateMaterial() = 0;
};

class MNU_CVisitorFactory
{
public:
    virtual ~MNU_CVisitorFactory() = default;
    /// The builder of package from the files under root.
    virtual MNU_CVisitor* CreateLoadVisitor(MNU_CPackage* package, const std::string& root,
                                            std::vector<MNU_CPackage*>* packages) = 0;
};

class MNU_CFactory
{
public:
    /// Takes both sub-factories over.
    static void Create(MNU_CWidgetFactory* pWidgetFactory, MNU_CVisitorFactory* pVisitorFactory);
    static MNU_CFactory* GetInstance();
    static void Destroy();
    static bool Exists() { return m_pSingleton != nullptr; }

    /// Area kinds 0 page .. 4 cursor; null for another kind.
    std::unique_ptr<MNU_CArea> CreateArea(int32_t kind) const;
    /// The widget of an element kind; null for a kind not built (movies).
    std::unique_ptr<MNU_CWidget> CreateWidget(int32_t kind) const;
    /// The element of a kind around its widget.
    std::unique_ptr<MNU_CElement> CreateElement(int32_t kind) const;
    /// The keyframe state of an element kind.
    std::unique_ptr<MNU_CState> CreateState(int32_t kind) const;
    std::unique_ptr<MNU_CKeyframe> CreateKeyframe(int32_t kind) const;
    std::unique_ptr<MNU_CAction> CreateAction(int32_t kind) const;
    std::unique_ptr<MNU_CMaterial> CreateMaterial() const;
    std::unique_ptr<MNU_CVisitor> CreateLoadVisitor(MNU_CPackage* package, const std::string& root,
                                                    std::vector<MNU_CPackage*>* packages) const;

private:
    MNU_CFactory(MNU_CWidgetFactory* widgets, MNU_CVisitorFactory* visitors)
        : m_pWidgetFactory(widgets), m_pVisitorFactory(visitors)
    {
    }

    static inline MNU_CFactory* m_pSingleton = nullptr;
    std::unique_ptr<MNU_CWidgetFactory> m_pWidgetFactory;
    std::unique_ptr<MNU_CVisitorFactory> m_pVisitorFactory;
};
