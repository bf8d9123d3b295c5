// Whole-file replacement, the one way every file of the app is written.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "support/file_size_limit.h"
#include "utils/save_file.h"

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened, so compare only
// against non-empty contents.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Read and write bits only: a check against this mask says nothing about execute bits.
constexpr QFileDevice::Permissions kGroupOrOther =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;

}  // namespace

class TstSaveFile : public QObject {
    Q_OBJECT
private slots:
    // A write cut short by a full disk: Qt reports no error for it, yet the old file must stay.
    void shortWriteKeepsTheOldFile_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::newRow("larger than Qt's buffer") << 256 * 1024 << 8 * 1024;
        // 2000 bytes can sit in the buffer until a flush, so the failure may surface only after
        // write has accepted them all.
        QTest::newRow("within Qt's buffer") << 2000 << 100;
    }
    void shortWriteKeepsTheOldFile() {
        QFETCH(int, size);
        QFETCH(int, limit);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("会话.json"));
        QVERIFY(xingyu::saveFile(path, "old"));
        const QByteArray bytes(size, 'x');
        QString error;
        {
            // The braces end the limit's lifetime before the later save of the same bytes, which
            // has to succeed.
            const FileSizeLimit full{static_cast<rlim_t>(limit)};
            QVERIFY(full.ok());
            QVERIFY(!xingyu::saveFile(path, bytes, std::nullopt, &error));
        }
        QVERIFY(!error.isEmpty());
        QCOMPARE(readAll(path), QByteArray("old"));
        // Hidden entries are listed too, so a temporary file left behind by the failed save would
        // show up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("会话.json")});
        QVERIFY(xingyu::saveFile(path, bytes));
        QCOMPARE(readAll(path), bytes);
    }

    void ownerOnlyFilesAreClosedToOthers() {
        QTemporaryDir dir;
        const QString fresh = dir.filePath(QStringLiteral("fresh"));
        QVERIFY(xingyu::saveFile(fresh, "a", xingyu::kOwnerOnly));
        QCOMPARE(QFile::permissions(fresh) & kGroupOrOther, QFileDevice::Permissions());
        QVERIFY(QFile::permissions(fresh) & QFileDevice::ReadOwner);

        const QString open = dir.filePath(QStringLiteral("open"));
        QVERIFY(xingyu::saveFile(open, "a"));
        // Sets the bit explicitly, as the umask may have withheld it; the next save must then
        // tighten an existing file instead of carrying its permissions over.
        QVERIFY(QFile::setPermissions(open, QFile::permissions(open) | QFileDevice::ReadOther));
        QVERIFY(xingyu::saveFile(open, "b", xingyu::kOwnerOnly));
        QCOMPARE(QFile::permissions(open) & kGroupOrOther, QFileDevice::Permissions());
        QCOMPARE(readAll(open), QByteArray("b"));
    }

    // Parent folders are not to be created on demand: the save must fail and fill in the error.
    void missingFolderFails() {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!xingyu::saveFile(dir.filePath(QStringLiteral("no/such/file")), "a", std::nullopt, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstSaveFile)
#include "tst_save_file.moc"
