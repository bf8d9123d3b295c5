// The queue the coin charges wait in: sections run one after another in the order they asked, and
// the sections still waiting when the queue goes with its owner never run on.
#include <QTest>
#include <memory>

#include "authentication/repository/serial_queue.h"
#include "utils/coro.h"

namespace {

QCoro::Task<> section(SerialQueue *queue, QStringList *log, QString name) {
    co_await queue->acquire();
    log->append(name);
}

}  // namespace

class TestSerialQueue : public QObject {
    Q_OBJECT
private slots:
    void turnsInOrder() {
        SerialQueue queue;
        QStringList log;
        xingyu::detach(section(&queue, &log, "a"), "a");
        xingyu::detach(section(&queue, &log, "b"), "b");
        xingyu::detach(section(&queue, &log, "c"), "c");
        QCOMPARE(log, QStringList{"a"});  // a free queue is taken at once
        queue.release();
        QTRY_COMPARE(log, (QStringList{"a", "b"}));
        queue.release();
        QTRY_COMPARE(log, (QStringList{"a", "b", "c"}));
        QVERIFY(queue.busy());
        queue.release();
        QVERIFY(!queue.busy());
    }

    // Fired but not yet resumed, or still waiting: neither runs once the queue is gone.
    void goneQueueAbandonsItsWaiters_data() {
        QTest::addColumn<bool>("fired");
        QTest::newRow("turn fired") << true;
        QTest::newRow("waiting") << false;
    }
    void goneQueueAbandonsItsWaiters() {
        QFETCH(bool, fired);
        auto queue = std::make_unique<SerialQueue>();
        QStringList log;
        xingyu::detach(section(queue.get(), &log, "first"), "first");
        xingyu::detach(section(queue.get(), &log, "second"), "second");
        if (fired) queue->release();
        queue.reset();
        QTest::qWait(50);
        QCOMPARE(log, QStringList{"first"});
    }
};

QTEST_GUILESS_MAIN(TestSerialQueue)
#include "tst_serial_queue.moc"
