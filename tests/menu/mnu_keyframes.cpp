/*
 * Checks how time turns into state in the menu tree: an area's SetTime picks each element's
 * keyframe, interpolates the widget's state and, when asked, runs the actions of the keyframe
 * reached. The tests build small packages in memory, resolve links with a solver visitor, move the
 * time line and read positions, play flags and current keyframes back. Actions find their targets
 * through links, so Solve has to run before a SetTime that is to fire them. The rest covers the
 * parts underneath: curve tables, the offset stack, bounds, material regions, colour blending and
 * name lengths.
 */
#include "menu/MNU_DisplayStack.h"
#include "menu/MNU_Util.h"
#include "support/MenuTest.h"

#include <cmath>

namespace
{
using menutest::AssertFailure;
using menutest::MenuTest;

MNU_tdst_Point PositionOf(const MNU_CElement& element)
{
    return element.GetWidget()->GetState()->GetPosition();
}

/// Resolves every link of the package against itself and others.
int32_t Solve(MNU_CPackage& package, const std::vector<MNU_CPackage*>& others = {})
{
    MNU_CLinkSolverVisitor solver(others);
    package.Accept(solver);
    return solver.GetUnresolvedCount();
}

// Builds the action by kind and casts it unchecked, so Action has to be the class the factory
// makes for that kind. The names set here stay plain text until Solve turns them into an area.
template <class Action>
Action* AddAction(MNU_CKeyframe& keyframe, int32_t kind, const char* area, const char* package)
{
    std::unique_ptr<MNU_CAction> action = MNU_CFactory::GetInstance()->CreateAction(kind);
    action->GetLink().SetTags(area, package);
    Action* raw = static_cast<Action*>(action.get());
    keyframe.m_Actions.push_back(std::move(action));
    return raw;
}

TEST_F(MenuTest, KeyframesInterpolateOrJumpBetweenFrames)
{
    // A frame lasts 0.1 s here, so the keyframe on frame 10 is reached at 1.0 s and its
    // interpolation governs the way there from (0, 0). At half way SQUARE gives 0.25 * 100 = 25
    // and SIN gives sin(45 degrees) = 0.707, cut to 70; ROOT at a quarter gives 0.5 * 100 = 50.
    // Past the last keyframe the position stays.
    struct Case
    {
        int32_t interpolation;
        float time;
        int16_t x;
    } cases[] = {
        {MNU_E_LINEAR, 0.0f, 0},    {MNU_E_LINEAR, 0.5f, 50},  {MNU_E_LINEAR, 1.0f, 100}, {MNU_E_LINEAR, 3.0f, 100},
        {MNU_E_NONE, 0.5f, 0},      {MNU_E_NONE, 0.99f, 0},    {MNU_E_NONE, 1.0f, 100},   {MNU_E_SQUARE, 0.5f, 25},
        {MNU_E_ROOT, 0.25f, 50},    {MNU_E_SIN, 0.5f, 70},
    };
    for (const Case& c : cases)
    {
        MNU_CPackage package("P");
        MNU_CArea* area = AddArea(package, MNU_E_AREA, "A");
        MNU_CElement* element = AddElement(*area, MNU_E_AREAINST, "E");
        AddKeyframe(*element, MNU_E_AREAINST, 10, 100, 40, c.interpolation);
        area->SetTime(c.time, true);
        EXPECT_EQ(PositionOf(*element).x, c.x) << "curve " << c.interpolation << " at " << c.time;
        EXPECT_EQ(PositionOf(*element).y, c.x * 40 / 100) << "curve " << c.interpolation << " at " << c.time;
    }
}

TEST_F(MenuTest, AnElementBeforeItsFirstKeyframeIsLeftAlone)
{
    MNU_CPackage package("P");
    MNU_CArea* area = AddArea(package, MNU_E_AREA, "A");
    AddArea(package, MNU_E_AREA, "Watched");
    // Made straight from the factory, because AddElement would supply a keyframe at the start and
    // leave no time before the first one.
    std::unique_ptr<MNU_CElement> element = Factory().CreateElement(MNU_E_AREAINST);
    MNU_CElement* raw = element.get();
    static_cast<MNU_CAreaInstance*>(raw->GetWidget())->GetLink().SetTags("", "");
    area->AddElement(std::move(element));
    MNU_CKeyframe* late = AddKeyframe(*raw, MNU_E_AREAINST, 5, 30, 30);
    AddAction<MNU_CContinueAction>(*late, MNU_E_CONTINUE, "Watched", "P");
    EXPECT_EQ(Solve(package), 0);
    // A position no keyframe holds, so that finding it again at 0.49 s shows that nothing was
    // written; frame 5 begins at 0.5 s.
    raw->GetWidget()->GetState()->SetPosition(7, 8);

    area->SetTime(0.49f, true);
    EXPECT_EQ(raw->GetCurrentFrame(), -1);
    EXPECT_EQ(PositionOf(*raw).x, 7);
    EXPECT_EQ(package.FindPage("Watched")->m_bPlaying, 0);
    area->SetTime(0.5f, true);
    EXPECT_EQ(PositionOf(*raw).x, 30);
    EXPECT_EQ(package.FindPage("watched")->m_bPlaying, 1);
}

TEST_F(MenuTest, AJumpRunsOnlyTheLastPassedKeyframesActions)
{
    MNU_CPackage package("P");
    MNU_CArea* area = AddArea(package, MNU_E_AREA, "A");
    const char* watched[3] = {"W1", "W2", "W3"};
    for (const char* name : watched) AddArea(package, MNU_E_AREA, name);
    MNU_CElement* element = AddElement(*area, MNU_E_AREAINST, "E");
    for (int i = 0; i < 3; ++i)
        AddAction<MNU_CContinueAction>(*AddKeyframe(*element, MNU_E_AREAINST, 1 + i, 0, 0), MNU_E_CONTINUE,
                                       watched[i], "P");
    Solve(package);
    area->SetTime(10.0f, true);
    EXPECT_EQ(package.FindPage("W1")->m_bPlaying, 0);
    EXPECT_EQ(package.FindPage("W2")->m_bPlaying, 0);
    EXPECT_EQ(package.FindPage("W3")->m_bPlaying, 1);
    // Rewinds below the added keyframes before the flag is cleared, so the move to frame 3.5
    // passes frame 3 again and a wrongly run action would show.
    area->SetTime(0.0f, false);
    package.FindPage("W3")->m_bPlaying = 0;
    area->SetTime(0.35f, false);  // moves without actions
    EXPECT_EQ(package.FindPage("W3")->m_bPlaying, 0);
}

TEST_F(MenuTest, GotoFrameOnItsOwnAreaRunsTheKeyframesItReaches)
{
    MNU_CPackage package("P");
    MNU_CArea* area = AddArea(package, MNU_E_AREA, "X");
    MNU_CArea* other = AddArea(package, MNU_E_AREA, "Y");
    MNU_CElement* first = AddElement(*area, MNU_E_AREAINST, "E1");
    // Reaching frame 10 sends the same area on to frame 20 from inside SetTime; E2's keyframe
    // there must still run and stop Y, although the outer call asked for 1.0 s only.
    AddAction<MNU_CGotoFrameAction>(*AddKeyframe(*first, MNU_E_AREAINST, 10, 0, 0), MNU_E_GOTOFRAME, "X", "P")
        ->m_iFrame = 20;
    MNU_CElement* second = AddElement(*area, MNU_E_AREAINST, "E2");
    AddAction<MNU_CStopAction>(*AddKeyframe(*second, MNU_E_AREAINST, 20, 0, 0), MNU_E_STOP, "Y", "P");
    Solve(package);
    other->m_bPlaying = 1;
    area->SetTime(1.0f, true);
    EXPECT_FLOAT_EQ(area->m_fTime, 2.0f);
    EXPECT_EQ(other->m_bPlaying, 0);
}

TEST_F(MenuTest, ActionsThatSendTimeLinesBackAndForthEnd)
{
    MNU_CPackage package("P");
    MNU_CArea* area = AddArea(package, MNU_E_AREA, "X");
    MNU_CElement* element = AddElement(*area, MNU_E_AREAINST, "E");
    AddAction<MNU_CGotoFrameAction>(*AddKeyframe(*element, MNU_E_AREAINST, 10, 0, 0), MNU_E_GOTOFRAME, "X", "P")
        ->m_iFrame = 20;
    AddAction<MNU_CGotoFrameAction>(*AddKeyframe(*element, MNU_E_AREAINST, 20, 0, 0), MNU_E_GOTOFRAME, "X", "P")
        ->m_iFrame = 10;
    Solve(package);
    // Frame 10 sends the area to 20 and frame 20 sends it back to 10, so without a bound on the
    // nested moves this call would not come back.
    area->SetTime(1.0f, true);  // returns
    EXPECT_GE(element->GetCurrentFrame(), 1);
}

TEST_F(MenuTest, KeyframesStayInFrameOrderAndOneFrameHoldsOne)
{
    std::unique_ptr<MNU_CElement> element = Factory().CreateElement(MNU_E_AREAINST);
    for (int32_t frame : {20, 5, 10}) AddKeyframe(*element, MNU_E_AREAINST, frame, int16_t(frame), 0);
    std::vector<int32_t> order;
    for (const auto& k : element->GetKeyframes()) order.push_back(k->GetFrameIdx());
    EXPECT_EQ(order, (std::vector<int32_t>{5, 10, 20}));
    // With 100 ms frames, 0.4 s is frame 4 and precedes the first keyframe, 1.5 s is frame 15 and
    // belongs to index 1 (frame 10), and 9.0 s is past the last, index 2.
    EXPECT_EQ(element->FindKeyframe(0.4f, 100), -1);
    EXPECT_EQ(element->FindKeyframe(1.5f, 100), 1);
    EXPECT_EQ(element->FindKeyframe(9.0f, 100), 2);
    // A plain EXPECT_THROW would accept whichever assertion fired; catching it lets the test
    // compare the failed expression.
    try
    {
        AddKeyframe(*element, MNU_E_AREAINST, 10, 0, 0);
        ADD_FAILURE() << "a second keyframe on frame 10 was taken";
    }
    catch (const AssertFailure& failure)
    {
        EXPECT_EQ(failure.expression, "(*it)->GetFrameIdx() != keyframe->GetFrameIdx()");
    }
}

TEST_F(MenuTest, AreaBoundsStartAtTheOrigin)
{
    MNU_CPackage package("P");
    MNU_CArea* area = AddArea(package, MNU_E_AREA, "A");
    MNU_tdst_Rect empty = area->GetBounds();
    EXPECT_EQ(empty.left, 0);
    EXPECT_EQ(empty.right, 0);
    EXPECT_EQ(empty.top, 0);
    EXPECT_EQ(empty.bottom, 0);
    MNU_CElement* placeholder = AddElement(*area, MNU_E_PLACEHOLDER, "P");
    auto* rect = static_cast<MNU_CRectState*>(placeholder->GetKeyframes()[0]->GetState());
    rect->left = 10;
    rect->right = 30;
    rect->top = 5;
    rect->bottom = 15;
    // Brings the keyframe's rectangle into the widget. The bounds then join it with the origin:
    // left is min(0, 10) = 0 and right is max(0, 30) = 30.
    area->SetTime(0, false);
    MNU_tdst_Rect bounds = area->GetBounds();
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.right, 30);
    EXPECT_EQ(bounds.top, 0);
    EXPECT_EQ(bounds.bottom, 15);
}

TEST_F(MenuTest, LinksResolveInTheirPackageOrALoadedOne)
{
    // Declared before package and so destroyed after it, which keeps the area that package's link
    // points to alive.
    MNU_CPackage common("Common");
    AddArea(common, MNU_E_BUTTON, "Button");
    MNU_CPackage package("Main");
    MNU_CArea* page = AddArea(package, MNU_E_PAGE, "Page");
    struct Case
    {
        const char* area;
        const char* package;
        bool target;
    } cases[] = {
        {"page", "Main", true},    // own package, case ignored
        {"Button", "Common", true}, {"Button", "NotLoaded", false}, {"", "Main", false},
        {"Missing", "Main", false},
    };
    std::vector<MNU_CAreaInstance*> widgets;
    for (const Case& c : cases)
    {
        MNU_CElement* element = AddElement(*page, MNU_E_AREAINST, "I");
        auto* widget = static_cast<MNU_CAreaInstance*>(element->GetWidget());
        widget->GetLink().SetTags(c.area, c.package);
        widgets.push_back(widget);
    }
    EXPECT_EQ(Solve(package, {&common}), 2);  // the package not loaded and the missing area
    for (size_t i = 0; i < widgets.size(); ++i)
    {
        EXPECT_EQ(widgets[i]->GetLink().GetArea() != nullptr, cases[i].target) << cases[i].area;
        EXPECT_EQ(widgets[i]->GetLink().GetLinkTags(), nullptr) << "names dropped after solving";
    }
    EXPECT_EQ(widgets[1]->GetLink().GetPackage(), &common);
}

TEST_F(MenuTest, InterpolatorCurves)
{
    const MNU_CInterpolator& curves = *MNU_CInterpolator::GetInstance();
    auto at = [&](int32_t kind, float ratio) {
        MNU_tdst_Interpolation record;
        record.f_Duration = 1.0f;
        record.f_Elapsed = ratio;
        record.l_Kind = kind;
        return curves.Compute(0.0f, 10.0f, record);
    };
    EXPECT_FLOAT_EQ(at(MNU_E_LINEAR, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(at(MNU_E_SQUARE, 0.25f), 0.625f);
    EXPECT_FLOAT_EQ(at(MNU_E_ROOT, 0.25f), 5.0f);
    EXPECT_NEAR(at(MNU_E_SIN, 0.5f), 7.0710678f, 1e-5);
    // Ratios from 1 up use the last table sample, index 299, so 7.0 gives the same value as 1.0.
    EXPECT_FLOAT_EQ(at(MNU_E_SQUARE, 1.0f), 10.0f * curves.Sample(MNU_E_SQUARE, 299));
    EXPECT_FLOAT_EQ(at(MNU_E_SQUARE, 7.0f), 10.0f * curves.Sample(MNU_E_SQUARE, 299));
    // 90000 is 300 squared: the first sample is a quarter circle taken at 1/300, 1 - sqrt(1 -
    // (1/300)^2), about 0.0000056.
    EXPECT_FLOAT_EQ(curves.Sample(MNU_E_CIRCLEDECEL, 0), 1.0f - float(std::sqrt(1.0 - 1.0 / 90000.0)));
    EXPECT_FLOAT_EQ(curves.Sample(MNU_E_CIRCLEDECEL, 299), 1.0f);
    EXPECT_FLOAT_EQ(curves.Sample(MNU_E_CIRCLE, 0), 0.0f);
    EXPECT_NEAR(curves.Sample(MNU_E_CIRCLE, 299), 0.99999, 1e-5);
    // A jump has no curve, so whoever calls Compute has to deal with MNU_E_NONE first.
    EXPECT_THROW(at(MNU_E_NONE, 0.5f), AssertFailure);
}

TEST_F(MenuTest, DisplayStackHoldsTenOffsets)
{
    MNU_CRectState rect;
    rect.left = 1;
    rect.right = 5;
    rect.top = 2;
    rect.bottom = 6;
    MNU_CPositionState offset;
    offset.SetPosition(100, 200);
    for (int i = 1; i <= MNU_CDisplayStack::MAX_STACK; ++i) EXPECT_EQ(MNU_CDisplayStack::Push(offset), i);
    EXPECT_THROW(MNU_CDisplayStack::Push(offset), AssertFailure);
    MNU_CRectState applied;
    MNU_CDisplayStack::Apply(applied, rect);
    // Only the top offset counts: 1 + 100 = 101, although ten offsets of 100 lie on the stack.
    EXPECT_EQ(applied.left, 101);
    EXPECT_EQ(applied.right, 105);
    EXPECT_EQ(applied.top, 202);
    EXPECT_EQ(applied.bottom, 206);
    // The stack is static and outlives the test, so it is emptied here; the Apply after that
    // copies the rectangle unshifted.
    for (int i = 0; i < MNU_CDisplayStack::MAX_STACK; ++i) MNU_CDisplayStack::Drop();
    EXPECT_THROW(MNU_CDisplayStack::Drop(), AssertFailure);
    MNU_CDisplayStack::Apply(applied, rect);
    EXPECT_EQ(applied.left, 1);
}

TEST_F(MenuTest, MaterialRegionAsFractionsOfItsImage)
{
    std::unique_ptr<MNU_CMaterial> material = Factory().CreateMaterial();
    material->SetName("Frame");
    // The order is left, right, top, bottom. On an image 128 wide, 32 / 128 = 0.25 is the offset
    // and (96 - 32) / 128 = 0.5 the scale.
    material->SetRegion({32, 96, 0, 64});
    EXPECT_FLOAT_EQ(material->GetOffsetX(), 0.25f);
    EXPECT_FLOAT_EQ(material->GetScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(material->GetOffsetY(), 0.0f);
    EXPECT_FLOAT_EQ(material->GetScaleY(), 0.5f);
    EXPECT_EQ(material->GetBlendOperation(), 2);
    EXPECT_THROW(material->SetName(""), AssertFailure);
}

TEST_F(MenuTest, ColoursInterpolateChannelByChannel)
{
    MNU_CImageState from, to, now;
    from.aul_Colors[0] = 0x00FF0010;
    to.aul_Colors[0] = 0xFF00FF30;
    from.w_CenterX = 0;
    to.w_CenterX = 9;
    MNU_tdst_Interpolation record;
    record.f_Duration = 1;
    record.f_Elapsed = 0.5f;
    record.l_Kind = MNU_E_LINEAR;
    record.pst_Start = &from;
    record.pst_End = &to;
    now.Interpolate(record);
    // Each byte is blended by itself: 00 to FF and FF to 00 both give 127.5, cut to 7F, and 10 to
    // 30 gives 20, with no carry into a neighbour.
    EXPECT_EQ(now.aul_Colors[0], 0x7F7F7F20u);
    EXPECT_EQ(now.w_CenterX, 4);  // truncated
}

TEST_F(MenuTest, PackageNamesAreCutToTheirBuffer)
{
    MNU_CPackage package("Short");
    package.SetName(std::string(40, 'n').c_str());
    // SetName cuts 40 characters to the 31 that fit beside the terminator, while the constructor
    // asserts on 32 instead of cutting.
    EXPECT_EQ(std::string(package.GetName()), std::string(31, 'n'));
    EXPECT_THROW(MNU_CPackage(std::string(32, 'x').c_str()), AssertFailure);
    EXPECT_THROW(MNU_CPackage(nullptr), AssertFailure);
}
}  // namespace
