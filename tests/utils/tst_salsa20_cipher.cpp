/*
 * Pins down a Salsa20 text cipher that takes a QString and returns Base64 text. Fixed vectors tie
 * the output to other implementations, round trips cover awkward texts, and the last two slots
 * expect std::invalid_argument for unreadable input and wrong sizes. QtTest runs a slot once per
 * row of its _data namesake, and each run builds its own cipher, so the order of the tests does
 * not matter.
 */
#include <QTest>
#include <stdexcept>

#include "utils/salsa20_cipher.h"

// Expected cipher texts were computed with a separate, independent Salsa20 implementation; the
// first one is the published ECRYPT Set 1 vector 0 (key 80 00.., IV 0, 64 zero bytes).
class tst_Salsa20Cipher : public QObject {
    Q_OBJECT
private slots:
    void knownAnswers_data() {
        QTest::addColumn<QByteArray>("keyHex");
        QTest::addColumn<QByteArray>("ivHex");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QByteArray>("cipherBase64");
        // The key is 64 hex digits, so 32 bytes, and the plain text is 64 NUL characters, one
        // UTF-8 byte each; the expected bytes are therefore the first keystream block itself.
        QTest::newRow("ecrypt set 1 vector 0")
            << QByteArray("80" + QByteArray(62, '0')) << QByteArray(16, '0') << QString(64, QChar(0))
            << QByteArray::fromHex(
                   "E3BE8FDD8BECA2E3EA8EF9475B29A6E7003951E1097A5C38D23B7A5FAD9F6844"
                   "B22C97559E2723C7CBBD3FE4FC8D9A0744652A83E72A9C461876AF4D7EF1A117")
                   .toBase64();
        // 115 UTF-8 bytes: crosses into the second 64-byte block, so the block counter matters.
        QTest::newRow("chinese, two blocks")
            << QByteArray("0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20")
            << QByteArray("a0a1a2a3a4a5a6a7")
            << QStringLiteral("星屿 Salsa20: 用于保护密钥的流密码，长度超过一个六十四字节的块以检验计数器递增。")
            << QByteArray(
                   "tctLSSa9mU4T4TCJ6i9FqcXyUBA/iEIDXhf3RRZ5qpCyM6ngpPBeP5dOfk/LwMA6yNTwRAwRa3s3rIqWfyy6P5j4"
                   "vmhjwl228UrYJ+8v7AXRTyKb7OTgVB+4B/BJhSuT7aNcG8HXjm+TN+uCgBP6S5q8zw==");
    }
    void knownAnswers() {
        QFETCH(QByteArray, keyHex);
        QFETCH(QByteArray, ivHex);
        QFETCH(QString, plain);
        QFETCH(QByteArray, cipherBase64);
        Salsa20Cipher cipherUnderTest(QByteArray::fromHex(keyHex), QByteArray::fromHex(ivHex));
        QCOMPARE(cipherUnderTest.encrypt(plain), QString::fromLatin1(cipherBase64));
        // Runs on the same object right after encrypt: both calls must start the keystream from
        // its first block.
        QCOMPARE(cipherUnderTest.decrypt(QString::fromLatin1(cipherBase64)), plain);
        // a second object with the same key and vector is the same cipher
        const Salsa20Cipher cipher(QByteArray::fromHex(keyHex), QByteArray::fromHex(ivHex));
        QCOMPARE(cipher.encrypt(plain), QString::fromLatin1(cipherBase64));
        QCOMPARE(cipher.decrypt(QString::fromLatin1(cipherBase64)), plain);
    }

    void roundTrips_data() {
        QTest::addColumn<QString>("plain");
        QTest::newRow("empty") << QString();
        QTest::newRow("chinese") << QStringLiteral("这是一个 API 密钥：sk-测试😀");
        // U+FEFF at the start is what a UTF-8 decoder may strip as a byte order mark, which would
        // lose a character here.
        QTest::newRow("leading BOM kept") << QStringLiteral("\uFEFFkey");
        // Each character takes 3 bytes in UTF-8: 15000 bytes, or 235 blocks with the last one
        // partly used.
        QTest::newRow("long") << QString(5000, QChar(u'屿'));
    }
    void roundTrips() {
        QFETCH(QString, plain);
        Salsa20Cipher cipherUnderTest(QByteArray(32, 'k'), QByteArray(8, 'v'));
        const QString cipher = cipherUnderTest.encrypt(plain);
        QCOMPARE(cipherUnderTest.decrypt(cipher), plain);
        QCOMPARE(cipherUnderTest.encrypt(plain), cipher);  // fixed key and vector: deterministic
        // Empty text is left out because both sides would be empty strings; for the rest, this
        // catches text that was only encoded.
        if (!plain.isEmpty()) QVERIFY(cipher != QString::fromLatin1(plain.toUtf8().toBase64()));
    }

    void rejectsWhatItCannotRead() {
        Salsa20Cipher cipherUnderTest(QByteArray(32, 'k'), QByteArray(8, 'v'));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, cipherUnderTest.decrypt(QStringLiteral("not base64!")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, cipherUnderTest.decrypt(QStringLiteral("中文")));
        // Read with another key: the bytes are not UTF-8 and must not come back as text.
        const QString cipher = cipherUnderTest.encrypt(QStringLiteral("密钥密钥密钥密钥"));
        // Only the key changes, the vector stays. Rejection depends on the decrypted bytes being
        // invalid UTF-8, so keep the text long: these 8 characters give 24 bytes, while a very
        // short one might decode by chance.
        cipherUnderTest = Salsa20Cipher(QByteArray(32, 'x'), QByteArray(8, 'v'));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, cipherUnderTest.decrypt(cipher));
    }

    void configureChecksSizes() {
        Salsa20Cipher cipherUnderTest(QByteArray(32, 'k'), QByteArray(8, 'v'));
        const QString before = cipherUnderTest.encrypt(QStringLiteral("sk"));
        // The constructor throws before the assignment runs, so the target keeps its old key.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 cipherUnderTest = Salsa20Cipher(QByteArray(31, 'k'), QByteArray(8, 'v')));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 cipherUnderTest = Salsa20Cipher(QByteArray(32, 'k'), QByteArray(12, 'v')));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Salsa20Cipher(QByteArray(31, 'k'), QByteArray(8, 'v')));
        // a refused key leaves the one configured before
        QCOMPARE(cipherUnderTest.encrypt(QStringLiteral("sk")), before);
    }
};

QTEST_GUILESS_MAIN(tst_Salsa20Cipher)
#include "tst_salsa20_cipher.moc"
