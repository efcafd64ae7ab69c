// The POB button of the main window and the search-and-rescue page on a real (virtual) display,
// over a started core: the mark switched on and off as an officer does it, and a square search
// generated from the mark into the route store.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "FakeServices.h"
#include "StartedCoreFixture.h"
#include "common/HostFixture.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "core/GuiRoot.h"
#include "core/Lookup.h"
#include "gui/GuiBase.h"
#include "plugin/Gui.h"
#include "routes/Routes.h"
#include "safety/SARModel.h"
#include "shell/MessagesModel.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::SARModel;

class SearchPagesTest : public safety_test::StartedCore
{
protected:
    void SetUp() override
    {
        StartedCore::SetUp();
        if (HasFatalFailure())
            return;
        m_window = m_env.app->GetGui()->getQuickWindow(0);
        ASSERT_NE(m_window, nullptr);
        m_window->resize(1600, 900);
        ASSERT_TRUE(testsupport::waitExposed(m_window));
        m_model = qobject_cast<korvel::ecs::gui::Gui*>(m_env.app->GetGui())->sarModel();
        ASSERT_NE(m_model, nullptr);
        testsupport::takeQtWarnings();
    }

    QQuickItem* find(const char* name) const { return testsupport::quickItems(m_window->contentItem(), name).value(0); }
    QQuickItem* item(const char* name) const
    {
        const auto found = testsupport::quickItems(m_window->contentItem(), name);
        EXPECT_EQ(found.size(), 1) << name;
        return found.value(0);
    }
    // Where the item lies in a form lower than its panel, the officer turns the wheel over the
    // form until it shows whole.
    void scrollIntoView(QQuickItem* target)
    {
        QQuickItem* view = target->parentItem();
        while (view && !view->inherits("QQuickFlickable"))
            view = view->parentItem();
        if (!view)
            return;
        // Come to rest: a click on a moving form only stops it.
        const auto whole = [&] {
            const QRectF shown = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
            return !view->property("moving").toBool() &&
                   shown.contains(target->mapRectToScene(QRectF(0, 0, target->width(), target->height())));
        };
        const QPointF at = view->mapToScene(QPointF(view->width() / 2, view->height() / 2));
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                if (whole())
                    return true;
                if (!view->property("moving").toBool()) {
                    const bool below = target->mapToScene(QPointF(0, 0)).y() > at.y();
                    QWheelEvent wheel(at, QPointF(m_window->mapToGlobal(at.toPoint())), QPoint(),
                                      QPoint(0, below ? -120 : 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                                      false);
                    QCoreApplication::sendEvent(m_window, &wheel);
                }
                return whole();
            },
            5000))
            << target->objectName().toStdString() << " never scrolled into view";
    }
    // A real click in the middle of the item, once it is shown at its full size.
    void click(QQuickItem* target)
    {
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] { return target->isVisible() && target->width() > 0; }, 5000));
        ASSERT_NO_FATAL_FAILURE(scrollIntoView(target));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // Dialogs grow in when opened: the click waits until they stand still.
    static bool opened(QQuickItem* dialog)
    {
        return testsupport::waitFor(
            [&] { return dialog->isVisible() && dialog->scale() == 1.0 && dialog->opacity() == 1.0; }, 5000);
    }
    static bool closed(QQuickItem* dialog)
    {
        return testsupport::waitFor([&] { return !dialog->isVisible(); }, 5000);
    }
    void ownShipAt(const QGeoCoordinate& position)
    {
        m_env.sdk->fakeOwnShipManager().fakeOwnShip(0)->setPosition(position);
    }
    QStringList messages() const { return m_env.app->GetGui()->messagesModel()->messageTexts(); }

    QQuickWindow* m_window = nullptr;
    SARModel* m_model = nullptr;
};

TEST_F(SearchPagesTest, PobButtonSetsTheMarkAndAsksBeforeSwitchingItOff)
{
    QQuickItem* pob = item("pobButton");
    ASSERT_NE(pob, nullptr);
    // The command column is as wide as one button: the word "POB" may not widen it.
    QQuickItem* std = item("stdDisplayButton");
    ASSERT_NE(std, nullptr);
    EXPECT_LE(pob->width(), std->width());
    ownShipAt(QGeoCoordinate());
    click(pob);
    EXPECT_FALSE(m_model->isMOBActive());
    EXPECT_TRUE(messages().contains("Position of the vessel is required to activate POB"))
        << messages().join("|").toStdString();

    ownShipAt(QGeoCoordinate(54.45, 2.9));
    click(pob);
    ASSERT_TRUE(m_model->isMOBActive());
    EXPECT_EQ(m_env.sdk->fakeOwnShipManager().mobMark(), QGeoCoordinate(54.45, 2.9));
    EXPECT_TRUE(pob->property("buttonHighlighted").toBool());

    // On: the button asks first; "Cancel" keeps the mark, the apply button removes it.
    QQuickItem* confirmation = item("pobConfirmation");
    ASSERT_NE(confirmation, nullptr);
    click(pob);
    ASSERT_TRUE(opened(confirmation));
    EXPECT_EQ(confirmation->property("title").toString(), "Deactivate POB?");
    click(testsupport::quickItems(confirmation, "cancelButton").value(0));
    ASSERT_TRUE(closed(confirmation));
    EXPECT_TRUE(m_model->isMOBActive());
    click(pob);
    ASSERT_TRUE(opened(confirmation));
    click(testsupport::quickItems(confirmation, "applyButton").value(0));
    ASSERT_TRUE(closed(confirmation));
    EXPECT_FALSE(m_model->isMOBActive());
    EXPECT_FALSE(m_env.sdk->fakeOwnShipManager().mobMark());
    EXPECT_FALSE(pob->property("buttonHighlighted").toBool());
}

TEST_F(SearchPagesTest, SquareSearchFromThePobMarkIsStoredAsARoute)
{
    ASSERT_TRUE(m_model->activateMOB(54.45, 2.9));
    korvel::ecs::lookup::guiRoot()->showWidget("SAR");
    ASSERT_TRUE(testsupport::waitFor([&] { return find("generateRoute") != nullptr; }, 10000));
    item("sarRadius")->setProperty("value", 1.0);
    item("sarWidth")->setProperty("value", 0.5);
    item("sarSpeed")->setProperty("value", 6.0);
    click(item("fromPob"));
    EXPECT_EQ(m_model->commencePoint(), QGeoCoordinate(54.45, 2.9));
    click(item("generateRoute"));

    QQuickItem* result = item("sarResult");
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(opened(result));
    const auto routes = *m_env.app->GetRoutes()->getRoutes();
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(result->property("title").toString(),
              "Route " + QString::fromStdWString(routes[0]->name) + " created successfully");
    EXPECT_EQ(routes[0]->waypoints.front().position, QGeoCoordinate(54.45, 2.9));
    const auto calls = m_env.sdk->fakeRoutesManager().searchCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.back().first.pattern, 0);
    EXPECT_DOUBLE_EQ(calls.back().first.searchRadiusNm, 1.0);
    testsupport::screenshotIfAsked(m_window, "search-and-rescue");
}

// Opened from the main menu, the page offers own ship's valid position as the commence point,
// not 0°N 0°E.
TEST_F(SearchPagesTest, TheCommencePointStartsAtOwnShip)
{
    ownShipAt(QGeoCoordinate(54.49205, 2.95119));
    click(item("menuButton"));
    click(item("menu_SAR"));
    ASSERT_TRUE(testsupport::waitFor([&] { return find("sarLatitude") && find("sarLatitude")->isVisible(); }, 10000));
    EXPECT_NEAR(m_model->commencePoint().latitude(), 54.49205, 1e-9);
    EXPECT_NEAR(m_model->commencePoint().longitude(), 2.95119, 1e-9);
    // What the fields show, as the route generation reads them (minutes to three decimals).
    QVariant latitude;
    QVariant longitude;
    QMetaObject::invokeMethod(item("sarLatitude"), "getLatDouble", Q_RETURN_ARG(QVariant, latitude));
    QMetaObject::invokeMethod(item("sarLongitude"), "getLonDouble", Q_RETURN_ARG(QVariant, longitude));
    EXPECT_NEAR(latitude.toDouble(), 54.49205, 1e-4);
    EXPECT_NEAR(longitude.toDouble(), 2.95119, 1e-4);
}

}  // namespace
