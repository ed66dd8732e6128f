#pragma once
// A long run watched from the user's side (toolkit/LongRun.h): while the probe lives, at every step of a run whose
// window is up (inside the run's transactions too), the user tries what a user would: a click on each widget given,
// or a key typed into it (the widget holding its window's focus), handed over as the window system hands input over
// (at once, without handling any other event), so that Qt's modality decides who gets it. The probe counts the
// tries, the clicks and keys a widget behind the run took anyway, and every time events were handled while a
// transaction of the window's thread was open (never allowed, run or no run).
//
//   testenv::LongRunProbe probe({{form->btnAlter}, {tabBar, tabBar->tabRect(1).center()}});
//   ASSERT_TRUE(p.Click(form, "生成业务单据"));
//   EXPECT_GT(probe.Tries(), 0);
//   EXPECT_EQ(probe.Taken(), 0);
//   EXPECT_EQ(probe.EventsInTransactions(), 0);
#include <QList>
#include <QMetaObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace testenv {

class LongRunProbe {
public:
    // A click the user tries: on the widget, at a point of it (its centre when none is given), with a button; with a
    // key, that key typed into the widget's window instead (the widget is its window's focus).
    struct Try {
        QPointer<QWidget> widget;
        QPoint at = QPoint(-1, -1);
        Qt::MouseButton button = Qt::LeftButton;
        int key = 0;
    };
    // tries: what the user clicks at every chance; act (when given) runs after the clicks, for what else the user
    // tries.
    explicit LongRunProbe(QList<Try> tries, std::function<void()> act = {});
    ~LongRunProbe();
    LongRunProbe(const LongRunProbe &) = delete;
    LongRunProbe &operator=(const LongRunProbe &) = delete;

    // One more try from the next chance on (a window the run's command opened under it).
    void Also(const Try &t);

    // How often the user tried (steps of a run with its window up), and how often inside a transaction.
    int Tries() const { return m_tries; }
    int TriesInTransactions() const { return m_triesInTransactions; }
    // The mouse presses and key presses a tried widget received (0: every try was refused).
    int Taken() const { return m_taken; }
    // The widgets that took one, by class and object name.
    QStringList TakenBy() const { return m_takenBy; }
    // How often events were handled while a transaction of this thread was open.
    int EventsInTransactions() const { return m_inTransactions; }
    // The longest run window's title seen (the run the user watched).
    QString RunTitle() const { return m_title; }

    // What the user tries on the main window: each page of its command pages.
    static QList<Try> MainWindowTries();

    // A click as the window system hands it over: to the widget's window, at the point of the widget (its centre
    // when none is given), delivered there and then (no other event is handled).
    static void SystemClick(QWidget *w, QPoint at = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton);
    // A key typed as the window system hands it over: to the widget's window, delivered there and then.
    static void SystemKey(QWidget *w, int key);

private:
    class Filter;
    void Attempt();

    QList<Try> m_targets;
    std::function<void()> m_act;
    std::unique_ptr<Filter> m_filter;
    QMetaObject::Connection m_awake;
    bool m_trying = false;
    int m_tries = 0;
    int m_triesInTransactions = 0;
    int m_taken = 0;
    int m_inTransactions = 0;
    QStringList m_takenBy;
    QString m_title;
};

} // namespace testenv
