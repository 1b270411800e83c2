// What Qt hands a screen reader for the real window, headless: each unit's
// role, name and description, as built from the form.
#include "assets/constant_pool.h"
#include "text/gbk_text.h"
#include "runtime/runtime.h"
#include "start_window/start_window_form.h"
#include "controls/window.h"
#include "reveal/handlers.h"
#include "tests/support/fake_platform.h"

#include <QAccessible>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace form::start;

// One row of the table below: `what` labels the row in any failure trace, `unit` picks the
// control, and `role` and `name` are what Qt must report for its widget.
struct Expected {
    const char* what;
    form::UnitId unit;
    QAccessible::Role role;
    QString name;
    bool describedByHint; // the description is the hint's text, else empty
};

// SetUp loads the program into the runtime and keeps its window, failing the test if none comes
// back; TearDown shuts the runtime down after each test.
class AccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = reveal::loadProgram(runtime);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { runtime.shutdown(); }

    // The window unit maps to the loaded window itself; any other unit is looked up in the runtime
    // under windowId. An unknown unit or a control without a widget gives null, which the tests
    // assert against.
    QAccessibleInterface* interfaceOf(form::UnitId unit)
    {
        form::Control* control = unit == windowUnit ? window : runtime.unit(windowId, unit);
        return control && control->widget() ? QAccessible::queryAccessibleInterface(control->widget()) : nullptr;
    }

    // Declared before runtime, which is built from it, so it is constructed first and destroyed
    // last.
    testing_support::FakePlatform platform;
    form::Runtime runtime {platform};
    form::Window* window = nullptr;
};

TEST_F(AccessibilityTest, EveryUnitWithAWindowHasItsRoleNameAndDescription)
{
    const Expected table[] = {
        {"window", windowUnit, QAccessible::Window, QStringLiteral("Velquin1.0"), false},
        {"replay button", replayButton, QAccessible::Button, QStringLiteral("重玩"), false},
        {"credit link", creditLink, QAccessible::Link, QStringLiteral("Marnoth marnoth.example 出品"), false},
        {"canvas", canvas, QAccessible::Graphic, QStringLiteral("图画"), true},
        {"picture button", pictureButton, QAccessible::Graphic, QStringLiteral("图画"), true},
    };
    // The picture says what to do in the words of the hint box, which come
    // from the constant pool rather than from the form.
    const QString hint = form::fromGbk(assets::hintText());
    // SCOPED_TRACE names the row, so a failing check says which unit it was about.
    for (const Expected& expected : table) {
        SCOPED_TRACE(expected.what);
        QAccessibleInterface* accessible = interfaceOf(expected.unit);
        ASSERT_NE(accessible, nullptr);
        EXPECT_TRUE(accessible->isValid());
        EXPECT_EQ(accessible->role(), expected.role);
        EXPECT_EQ(accessible->text(QAccessible::Name), expected.name);
        EXPECT_EQ(accessible->text(QAccessible::Description), expected.describedByHint ? hint : QString());
    }
}

// Each accessible child must be a Control widget with a non-empty name. Sorting both id lists
// makes Qt's child order irrelevant, while a missing, extra or repeated control still makes them
// differ.
TEST_F(AccessibilityTest, TheWindowListsEveryControlThatHasAWindow)
{
    QAccessibleInterface* accessible = interfaceOf(windowUnit);
    ASSERT_NE(accessible, nullptr);
    QList<form::UnitId> units;
    for (int i = 0; i < accessible->childCount(); ++i) {
        QAccessibleInterface* child = accessible->child(i);
        ASSERT_NE(child, nullptr);
        // A child whose object is no QWidget, or a widget that is no form::Control, gives null
        // here and stops the test.
        auto* control = dynamic_cast<form::Control*>(qobject_cast<QWidget*>(child->object()));
        ASSERT_NE(control, nullptr) << "child " << i << " is no control";
        EXPECT_FALSE(child->text(QAccessible::Name).isEmpty()) << "unit " << control->unitId() << " has no name";
        units.append(control->unitId());
    }
    std::sort(units.begin(), units.end());
    QList<form::UnitId> expected = {creditLink, replayButton, pictureButton, canvas};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(units, expected);
}

} // namespace
