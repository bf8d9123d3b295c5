#include <QJsonObject>
#include <QTest>

#include "zhttp/result.h"

class tst_Result : public QObject {
    Q_OBJECT
private slots:
    void okAndError() {
        const auto ok = Result<int>::ok(3);
        QVERIFY(ok.status);
        QCOMPARE(ok.data, std::optional<int>(3));
        QCOMPARE(ok.msg, QStringLiteral("请求成功"));
        QCOMPARE(Result<int>::ok(3, QStringLiteral("兑换成功")).msg, QStringLiteral("兑换成功"));

        const auto failed = Result<QString>::error(QStringLiteral("网络异常"));
        QVERIFY(!failed.status);
        QVERIFY(!failed.data.has_value());
        QCOMPARE(failed.msg, QStringLiteral("网络异常"));
    }

    void textForm() {
        QCOMPARE(Result<QString>::ok(QStringLiteral("sk")).toString(),
                 QStringLiteral("RepResult{data: sk, status: true, msg:请求成功}"));
        QCOMPARE(Result<int>::error(QStringLiteral("失败")).toString(),
                 QStringLiteral("RepResult{data: null, status: false, msg:失败}"));
        QCOMPARE(Result<bool>::ok(false).toString(),
                 QStringLiteral("RepResult{data: false, status: true, msg:请求成功}"));
        QCOMPARE(Result<QJsonObject>::ok(QJsonObject{{"a", 1}}).toString(),
                 QStringLiteral(R"(RepResult{data: {"a":1}, status: true, msg:请求成功})"));
    }
};

QTEST_GUILESS_MAIN(tst_Result)
#include "tst_result.moc"
