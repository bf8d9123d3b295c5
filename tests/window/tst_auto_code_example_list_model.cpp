// The gallery's list model keyed by md5: deleting, pinning and reloading change only the rows
// concerned (no reset), so the cards that stay keep their delegates and web views.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "ai_chat/views/auto_code_example_list_model.h"

namespace {

// Makes one entry per character, so a key string such as "abab" yields four entries in which two
// keys repeat.
QList<AutoCodeExample> spells(const QString &keys, const QString &suffix = {}) {
    QList<AutoCodeExample> out;
    for (const QChar k : keys)
        out.append({QStringLiteral("u"), QString(k) + suffix, "http://s/" + QString(k), {}, QString(k), {}});
    return out;
}

// Joins the md5 of each row in order. Since spells() gives one-character keys by default, the
// result can be compared directly with the key string that was loaded.
QString rows(const AutoCodeExampleListModel &model) {
    QString out;
    for (int i = 0; i < model.rowCount(); ++i)
        out += model.data(model.index(i), AutoCodeExampleListModel::Md5Role).toString();
    return out;
}

}  // namespace

class TestAutoCodeExampleListModel : public QObject {
    Q_OBJECT
private slots:
    // The removed column counts rows, while moved and inserted count signals, so the numbers also
    // fix how changes are grouped: "abc" into an empty model must arrive as three insertions.
    void changesOnlyTheRowsConcerned_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("inserted");
        QTest::newRow("first load") << ""
                                    << "abc" << 0 << 0 << 3;
        QTest::newRow("delete middle") << "abcd"
                                       << "acd" << 1 << 0 << 0;
        // Both a rows must go although they are not adjacent, and both b rows must stay although
        // they share a key.
        QTest::newRow("delete duplicates") << "abab"
                                           << "bb" << 2 << 0 << 0;
        QTest::newRow("pin last") << "abcd"
                                  << "dabc" << 0 << 1 << 0;
        // Dropping b leaves acd, then moving c to the front gives cad: one row removed, one move.
        QTest::newRow("pin and delete") << "abcd"
                                        << "cad" << 1 << 1 << 0;
        QTest::newRow("reload with news") << "abc"
                                          << "xaybc" << 0 << 0 << 2;
        QTest::newRow("retry clears") << "abc"
                                      << "" << 3 << 0 << 0;
    }
    void changesOnlyTheRowsConcerned() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, removed);
        QFETCH(int, moved);
        QFETCH(int, inserted);
        AutoCodeExampleListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Loaded before the spies exist, so the starting list adds nothing to the counts.
        model.setList(spells(before));
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setList(spells(after));
        QCOMPARE(rows(model), after);
        int removedRows = 0;
        // The signal carries parent, first and last, with last included: rows 0 to 2 count as 2 -
        // 0 + 1 = 3, so one signal or several give the same sum.
        for (const auto &args : removes) removedRows += args.at(2).toInt() - args.at(1).toInt() + 1;
        QCOMPARE(removedRows, removed);
        QCOMPARE(int(moves.size()), moved);
        QCOMPARE(int(inserts.size()), inserted);
        QCOMPARE(resets.size(), 0);
        // Entries that stay are equal to the old ones, so no dataChanged may be sent for them.
        QCOMPARE(changes.size(), 0);
    }

    void changedSpellChangesItsRow() {
        AutoCodeExampleListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setList(spells("abc"));
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QList<AutoCodeExample> renamed = spells("abc");
        // The md5 stays as it was, so the model must match the row by key and update it in place
        // with a single dataChanged.
        renamed[1].title = QStringLiteral("新名字");
        model.setList(renamed);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0].at(0).toModelIndex().row(), 1);
        QCOMPARE(model.data(model.index(1), AutoCodeExampleListModel::TitleRole).toString(), QStringLiteral("新名字"));
    }
};

QTEST_GUILESS_MAIN(TestAutoCodeExampleListModel)
#include "tst_auto_code_example_list_model.moc"
