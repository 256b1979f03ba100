// The history's pictures: sparklines paint (and read their samples) only on screen, the detail chart shows
// the last 30 minutes in local time, and the menu's notification switch is kept in the configuration file.
#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QScatterSeries>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/preferences.h"
#include "core/registry.h"
#include "support/temp_dir.h"
#include "ui/pages/menu_page.h"
#include "ui/widgets/history_chart.h"
#include "ui/widgets/sparkline.h"
#include "ui_test_support.h"

namespace stakeboard::ui {
namespace {

using peer::HistorySample;

// Each case below builds its own widgets, so no case depends on what another one left on screen.
class HistoryViewsTest : public test::UiTest {};

TEST_F(HistoryViewsTest, SparklinesPaintOnlyOnScreen) {
    QScrollArea area;
    area.resize(300, 200);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    std::vector<Sparkline*> sparklines;
    // The counters are shared with the sparklines' callbacks: the scroll area is declared first
    // and so destroyed last, and its sparklines still hold these callbacks after the local pointer
    // is gone.
    auto reads = std::make_shared<std::vector<int>>(60, 0);
    for (int i = 0; i < 60; ++i) {
        auto* sparkline = new Sparkline(
            [reads, i] {
                ++(*reads)[static_cast<size_t>(i)];
                return std::vector<HistorySample>{{100, 0, 1, 20, 1, 0}, {110, 0, 1, 0, 0, 0}, {120, 0, 1, 40, 1, 0}};
            },
            column);
        // Sixty rows of 22 pixels need at least 1320 pixels, far more than the 200-pixel area, so
        // most rows start outside the viewport.
        sparkline->setFixedHeight(22);
        layout->addWidget(sparkline);
        sparklines.push_back(sparkline);
    }
    // The layout is filled before this call because the scroll area sizes the column when it takes
    // it over. It also owns the column from here on, and with it every sparkline.
    area.setWidget(column);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // Showing the window paints and reads once by itself. That first paint is awaited and the
    // counters are then cleared, so later counts come from the refresh alone.
    test::WaitUntil([&] { return sparklines.front()->paints() > 0; });
    std::fill(reads->begin(), reads->end(), 0);

    // Static, so a repeated run in the same process still passes a new number: 1,000,001 first,
    // then 1,000,002.
    static uint64_t passes = 1'000'000;  // beyond any count the tests' history reached
    Sparkline::RefreshAll(++passes);
    test::WaitUntil([&] { return (*reads)[0] > 0; });
    // The predicate never holds, so the wait runs to its limit and gives an off-screen sparkline
    // time to read if it were going to.
    test::WaitUntil([] { return false; }, 100);
    int painted = 0;
    for (size_t i = 0; i < sparklines.size(); ++i) {
        // The area is never scrolled, so a row's top within the column can be compared with the
        // viewport's height. A row cut off by the lower edge counts as on screen.
        const bool onScreen = sparklines[i]->geometry().top() < area.viewport()->height();
        if (onScreen) {
            EXPECT_GT((*reads)[i], 0) << i;
            ++painted;
        } else {
            EXPECT_EQ((*reads)[i], 0) << i;
        }
    }
    EXPECT_GT(painted, 3);
    EXPECT_LT(painted, 20);
    // No new pass: nothing repainted.
    std::fill(reads->begin(), reads->end(), 0);
    Sparkline::RefreshAll(passes);
    test::WaitUntil([] { return false; }, 100);
    EXPECT_EQ(std::count(reads->begin(), reads->end(), 0), 60);
}

TEST_F(HistoryViewsTest, ChartShowsThirtyMinutesInLocalTimeWithOfflineMarked) {
    const uint32_t end = 1'800'000'000;
    // The middle sample is the offline one: latency keeps two points, 30 and 45, and the offline
    // series gets one at end - 10.
    const std::vector<HistorySample> samples{
        {end - 20, 3, 10.5f, 30, 1, 0}, {end - 10, 0, 0, 0, 0, 0}, {end, 1, 11.0f, 45, 1, 0}};
    HistoryChart chart([samples] { return samples; });
    EXPECT_EQ(chart.sampleCount(), 3);
    QLineSeries* latency = nullptr;
    QScatterSeries* offline = nullptr;
    for (QAbstractSeries* series : chart.chart()->series()) {
        if (series->name() == QStringLiteral("延迟(ms)")) {
            latency = qobject_cast<QLineSeries*>(series);
        } else if (series->name() == QStringLiteral("离线")) {
            offline = qobject_cast<QScatterSeries*>(series);
        }
    }
    ASSERT_NE(latency, nullptr);
    ASSERT_NE(offline, nullptr);
    ASSERT_EQ(latency->count(), 2);
    // Samples carry seconds, the axis milliseconds. Multiplying by a double matters: 1,800,000,000
    // * 1000 would not fit in 32 bits.
    EXPECT_EQ(latency->at(1), QPointF(end * 1000.0, 45));
    ASSERT_EQ(offline->count(), 1);
    EXPECT_EQ(offline->at(0).x(), (end - 10) * 1000.0);
    const auto axes = chart.chart()->axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    auto* time = qobject_cast<QDateTimeAxis*>(axes.front());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->max(), QDateTime::fromSecsSinceEpoch(end));
    // The samples span only 20 seconds, yet the axis covers 1800, counted back from the newest
    // sample and not from the clock.
    EXPECT_EQ(time->min(), QDateTime::fromSecsSinceEpoch(end - 1800));
    // Comparing two QDateTime values compares instants, whatever their time zone, so local time
    // needs its own check.
    EXPECT_EQ(time->max().timeSpec(), Qt::LocalTime);

    chart.setSamples({});
    EXPECT_EQ(chart.sampleCount(), 0);
    // The pointer from before is read again: new samples must refill the existing series, not
    // replace it.
    EXPECT_EQ(latency->count(), 0);
}

TEST_F(HistoryViewsTest, MenuSwitchIsOnByDefaultAndItsChangeIsSaved) {
    std::unique_ptr<QWidget> menu(BuildMenuPage({}));
    auto* box = menu->findChild<QCheckBox*>(QStringLiteral("desktopNotify"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("桌面通知"));
    EXPECT_EQ(box->accessibleName(), QStringLiteral("桌面通知"));
    EXPECT_TRUE(box->isChecked());
    box->click();
    test::SettleSaves();
    EXPECT_FALSE(DesktopNotifyOn());
    EXPECT_NE(test::ReadTextFile(configFile()).find("desktop_notify: false\n"), std::string::npos);

    // Built while the first page still exists, so its state has to come from the stored
    // preference.
    std::unique_ptr<QWidget> again(BuildMenuPage({}));
    EXPECT_FALSE(again->findChild<QCheckBox*>(QStringLiteral("desktopNotify"))->isChecked());
}

}  // namespace
}  // namespace stakeboard::ui
