#include "shell/BackButtonManager.h"

#include <QObject>
#include <QTest>

#include <memory>
#include <vector>

using shell::BackButtonManager;
using shell::NavigationArea;
using shell::NavigationHost;

Q_DECLARE_METATYPE(NavigationArea)

namespace {

struct Screen : QObject {
    explicit Screen(NavigationArea a) : area(a) {}
    NavigationArea area;
};

// Tabs as plain stacks of screens; pushes and pops send the notices a subscribed tab sends.
class FakeHost : public NavigationHost
{
public:
    explicit FakeHost(int tabs) : stacks(tabs) {}

    BackButtonManager *manager = nullptr;
    std::vector<std::vector<std::unique_ptr<Screen>>> stacks;
    std::vector<int> subscribedTabs;
    int selected = 0;
    bool tabBarSubscribed = false;
    int detaches = 0;
    int pops = 0;

    Screen *push(int tab, NavigationArea area)
    {
        Screen *covered = top(tab);
        stacks[tab].push_back(std::make_unique<Screen>(area));
        Screen *now = stacks[tab].back().get();
        if (watched(tab)) {
            if (covered)
                manager->elementRemoved(covered);
            manager->elementAdded(now);
        }
        return now;
    }
    std::unique_ptr<Screen> pop(int tab)
    {
        std::unique_ptr<Screen> gone = std::move(stacks[tab].back());
        stacks[tab].pop_back();
        if (watched(tab)) {
            manager->elementRemoved(gone.get());
            if (Screen *uncovered = top(tab))
                manager->elementAdded(uncovered);
        }
        return gone;
    }
    void select(int tab)
    {
        if (tabBarSubscribed)
            manager->indexChangingHandler(selected);
        selected = tab;
        if (tabBarSubscribed)
            manager->indexChangeHandler();
    }
    [[nodiscard]] bool watched(int tab) const
    {
        return std::find(subscribedTabs.begin(), subscribedTabs.end(), tab) != subscribedTabs.end();
    }
    Screen *top(int tab) const { return stacks[tab].empty() ? nullptr : stacks[tab].back().get(); }

    int selectedTab() const override { return selected; }
    int screenCount(int tab) const override { return int(stacks[tab].size()); }
    QObject *topScreen(int tab) const override { return top(tab); }
    NavigationArea navigationArea(QObject *s) const override { return static_cast<Screen *>(s)->area; }
    void giveBackButton(QObject *s) override { static_cast<Screen *>(s)->area = NavigationArea::BackButtonOnly; }
    void clearNavigationArea(QObject *s) override { static_cast<Screen *>(s)->area = NavigationArea::Empty; }
    void detachBackButton() override { ++detaches; }
    void subscribeToTabBar() override { tabBarSubscribed = true; }
    void subscribeToTab(int tab) override { subscribedTabs.push_back(tab); }
    void popTopScreen(int tab) override
    {
        ++pops;
        if (stacks[tab].size() > 1)
            pop(tab);
    }
};

struct Fixture {
    FakeHost host{4};
    BackButtonManager manager{host};
    Fixture()
    {
        host.manager = &manager;
        for (int t = 0; t < 4; ++t)
            host.stacks[t].push_back(std::make_unique<Screen>(NavigationArea::Unset));
    }
};

} // namespace

class TestBackButtonManager : public QObject
{
    Q_OBJECT

private slots:
    void addAndRemoveRules_data()
    {
        QTest::addColumn<NavigationArea>("before");
        QTest::addColumn<NavigationArea>("afterAdd");
        QTest::addColumn<NavigationArea>("afterRemove");
        QTest::newRow("unset gets the button, removing empties it")
            << NavigationArea::Unset << NavigationArea::BackButtonOnly << NavigationArea::Unset;
        QTest::newRow("empty gets the button")
            << NavigationArea::Empty << NavigationArea::BackButtonOnly << NavigationArea::Empty;
        QTest::newRow("the button alone stays, removing empties it")
            << NavigationArea::BackButtonOnly << NavigationArea::BackButtonOnly << NavigationArea::Empty;
        QTest::newRow("own controls are left alone")
            << NavigationArea::OtherControls << NavigationArea::OtherControls << NavigationArea::OtherControls;
    }
    void addAndRemoveRules()
    {
        QFETCH(NavigationArea, before);
        QFETCH(NavigationArea, afterAdd);
        QFETCH(NavigationArea, afterRemove);
        Fixture f;
        Screen a(before), b(before);
        f.manager.addBackButton(&a);
        QCOMPARE(a.area, afterAdd);
        f.manager.removeBackButton(&b);
        QCOMPARE(b.area, afterRemove);
    }

    void startWatchesTheSelectedTabOnce()
    {
        Fixture f;
        f.manager.start();
        QVERIFY(f.host.tabBarSubscribed);
        QCOMPARE(f.host.subscribedTabs, std::vector<int>{0});
        QCOMPARE(f.host.stacks[0][0]->area, NavigationArea::Unset); // a root alone gets nothing
        f.host.select(1);
        f.host.select(0);
        f.host.select(1);
        QCOMPARE(f.host.subscribedTabs, (std::vector<int>{0, 1}));
    }

    void notStartedChangesNothing()
    {
        Fixture f; // as on Android: nobody starts the manager
        Screen *pushed = f.host.push(1, NavigationArea::Empty);
        f.host.select(1);
        QVERIFY(!f.host.tabBarSubscribed);
        QVERIFY(f.host.subscribedTabs.empty());
        QCOMPARE(pushed->area, NavigationArea::Empty);
    }

    void pushGivesAndPopTakesTheButton()
    {
        Fixture f;
        f.manager.start();
        Screen *root = f.host.top(0);
        Screen *pushed = f.host.push(0, NavigationArea::Empty);
        QCOMPARE(pushed->area, NavigationArea::BackButtonOnly);
        QCOMPARE(root->area, NavigationArea::Unset);
        const auto gone = f.host.pop(0);
        QCOMPARE(gone->area, NavigationArea::Empty);
        QCOMPARE(root->area, NavigationArea::Unset); // one screen left: no button for the root
    }

    void coveredScreenGivesTheButtonUp()
    {
        Fixture f;
        f.manager.start();
        Screen *second = f.host.push(0, NavigationArea::Unset);
        Screen *third = f.host.push(0, NavigationArea::Unset);
        QCOMPARE(second->area, NavigationArea::Empty);
        QCOMPARE(third->area, NavigationArea::BackButtonOnly);
        f.host.pop(0);
        QCOMPARE(second->area, NavigationArea::BackButtonOnly); // uncovered, two screens left
    }

    void ownBackControlIsKept()
    {
        Fixture f;
        f.manager.start();
        Screen *pushed = f.host.push(0, NavigationArea::OtherControls);
        QCOMPARE(pushed->area, NavigationArea::OtherControls);
        f.host.pop(0);
    }

    void leavingASingleScreenTabChangesNothing()
    {
        Fixture f;
        f.manager.start();
        f.host.select(1);
        QCOMPARE(f.host.detaches, 0);
        QCOMPARE(f.host.stacks[0][0]->area, NavigationArea::Unset);
    }

    void leavingAndReturningToADeepTab()
    {
        Fixture f;
        f.manager.start();
        Screen *pushed = f.host.push(0, NavigationArea::Empty);
        f.host.select(1);
        QCOMPARE(f.host.detaches, 1);
        QCOMPARE(pushed->area, NavigationArea::Empty);
        f.host.select(0);
        QCOMPARE(pushed->area, NavigationArea::BackButtonOnly);
    }

    void noticeCountsTheSelectedTabNotTheSender()
    {
        Fixture f;
        f.manager.start();
        f.host.select(1);
        f.host.push(1, NavigationArea::Empty);   // tab 1 now holds two screens
        f.host.select(0);                         // tab 0 holds one, tab 1 stays watched
        Screen *late = f.host.push(1, NavigationArea::Empty);
        QCOMPARE(late->area, NavigationArea::Empty); // the selected tab holds one screen
        f.host.push(0, NavigationArea::Empty);
        Screen *later = f.host.push(1, NavigationArea::Empty);
        QCOMPARE(later->area, NavigationArea::BackButtonOnly); // now the selected tab holds two
    }

    void noSelectedTabDoesNothing()
    {
        Fixture f;
        f.host.selected = -1;
        f.manager.start();
        QVERIFY(f.host.subscribedTabs.empty());
        f.manager.backButton_clickHandler();
        QCOMPARE(f.host.pops, 0);
    }

    void clickPopsTheSelectedTab()
    {
        Fixture f;
        f.manager.start();
        f.host.select(2);
        f.host.push(2, NavigationArea::Empty);
        f.manager.backButton_clickHandler();
        QCOMPARE(f.host.pops, 1);
        QCOMPARE(f.host.screenCount(2), 1);
        QCOMPARE(f.host.screenCount(0), 1);
    }
};

QTEST_APPLESS_MAIN(TestBackButtonManager)
#include "tst_backbuttonmanager.moc"
