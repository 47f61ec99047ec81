#pragma once

#include <QObject>

class QSocketNotifier;

namespace vantrel {

// Turns SIGTERM, SIGHUP and SIGINT (a desktop ending its session, a closed
// terminal, Ctrl+C) into a Qt signal on the event loop, so that the program
// can end the ordinary way and remove its working folder instead of dying
// with the user's picture left in it. Only one may exist at a time.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace vantrel
