#pragma once

#include "digit_images.h"

#include <QObject>
#include <QRect>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

// Watches a window while its counter runs on the scripted clock. It records every tick read,
// every dispatch of pending events (a probe event, posted at a read when none is pending, shows
// when the next dispatch happens) and every paint of the window, in order. At the first tick read
// after something was painted it reads what the two digit cells show on screen.
class RunRecorder : public QObject
{
public:
    struct Step
    {
        enum Kind { Read, Dispatch, Paint } What;
        std::uint64_t Tick = 0; // Read: the value read
        QRect Rect; // Paint: the area painted
    };

    // JumpPerDispatch moves the clock on while each probe is dispatched.
    explicit RunRecorder(QWidget &Window, std::uint64_t JumpPerDispatch = 0);
    ~RunRecorder() override;

    // The two cells as on screen now: "35", "  " for background, '?' for anything else.
    QString Shown() const;

    std::vector<Step> Timeline;
    QStringList Display; // one entry per sample
    // Called after each sample, with what the cells showed.
    std::function<void(const QString &Shown)> OnSample;
    // Called at every tick read, after any sample.
    std::function<void()> OnTickRead;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    bool event(QEvent *Event) override;

private:
    void TickRead(std::uint64_t Tick);

    QWidget &Window;
    DigitImages Digits;
    std::uint64_t JumpPerDispatch;
    bool PaintedSinceSample = true;
    bool ProbePending = false;
};

// "00", "01", ... "99": the states of one run, in order.
QStringList AllStates(int From = 0);
