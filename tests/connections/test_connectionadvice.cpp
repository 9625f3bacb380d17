#include "connections/connectionadvice.h"
#include "connections/connectiontest.h"
#include "core/driver/connect.h"
#include "core/session/session.h"
#include "support/files.h"
#include "support/rows.h"
#include "support/testserver.h"

#include <QTemporaryDir>
#include <QTest>

// What a real server and the client library say, and what the user is told to do about it.
class ConnectionAdviceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void whatIsWrongIsExplained_data();
    void whatIsWrongIsExplained();
    void theLibraryNamesNoFile_data();
    void theLibraryNamesNoFile();

private:
    BlockingPump m_pump;
    Session m_session;
    TestServer m_server;
};

void ConnectionAdviceTest::initTestCase()
{
    m_server.use();
    m_session.connectBy([this](const QString &string) { return createConnection(string, m_pump); });
    m_server.run("create user locked@'%' identified by 'demo' account lock; "
                 "create user plain@'%' identified by 'demo'");
}

void ConnectionAdviceTest::whatIsWrongIsExplained_data()
{
    using Change = std::function<void(ConnectionProfile &)>;
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("advice");
    const auto row = [](const char *name, const QString &advice, const Change &change) {
        for (const ConnectionKind kind : {ConnectionKind::BuiltIn, ConnectionKind::Driver})
            QTest::addRow("%s %d", name, static_cast<int>(kind)) << Change([=](ConnectionProfile &profile) {
                profile.kind = kind;
                change(profile);
            }) << advice;
    };
    row("nothing", "", [](auto &) {});
    row("password", "パスワードが違います", [](auto &profile) { profile.password = "x"; });
    row("user", "パスワードが違います", [](auto &profile) { profile.user = "nobody"; });
    row("port", "届きません", [](auto &profile) { profile.port = "1"; });
    row("name", "名前が見つかりません", [](auto &profile) { profile.server = "no-such-host.invalid"; });
    row("options in the name", "「;」は使えません",
        [](auto &profile) { profile.server = "127.0.0.1;local-infile=1"; });
    row("database", "データベースはありません", [](auto &profile) { profile.database = "none"; });
    row("no rights", "権限がありません", [](auto &profile) {
        profile.user = "plain";
        profile.database = "mysql";
    });
    row("locked", "ロック", [](auto &profile) { profile.user = "locked"; });
    row("TLS", "暗号化", [](auto &profile) { profile.tls.mode = TlsMode::Required; });
}

void ConnectionAdviceTest::whatIsWrongIsExplained()
{
    using Change = std::function<void(ConnectionProfile &)>;
    QFETCH(Change, change);
    QFETCH(QString, advice);
    ConnectionProfile profile;
    profile.source = "MySQL ODBC 3.51 Driver";
    profile.server = "127.0.0.1";
    profile.port = QString::number(m_server.port());
    profile.user = profile.password = "demo";
    change(profile);
    QString words;
    try {
        words = tryConnection(m_session, profile, profile.password);
        QVERIFY(words.startsWith("接続できました。\nサーバー: MariaDB 1"));
        words.clear();
    } catch (const Failure &failure) {
        words = withAdvice(failure, profile.tls);
    }
    QVERIFY2(words.contains(advice) && words.isEmpty() == advice.isEmpty(), qPrintable(words));
}

// What stands in each file, or that there is none; and what is told of them.
void ConnectionAdviceTest::theLibraryNamesNoFile_data()
{
    using Files = QList<std::pair<QString TlsOptions::*, QByteArray>>;
    const Rows<Files, QString> row;
    const QByteArray none, garbage = "garbage", certificate = "-----BEGIN CERTIFICATE-----",
                           key = "-----BEGIN PRIVATE KEY-----";
    row("none", {}, "認証局、証明書に書かれた名前");
    row("missing", {{&TlsOptions::authority, none}}, "「authority」を読めません");
    row("no authority", {{&TlsOptions::authority, garbage}}, "「authority」に PEM の証明書がありません");
    row("no folder", {{&TlsOptions::authorityFolder, certificate}},
        "フォルダー「authorityFolder」を読めません");
    row("no key", {{&TlsOptions::certificate, certificate}, {&TlsOptions::key, certificate}},
        "「key」に PEM の秘密鍵がありません");
    row("locked key",
        {{&TlsOptions::certificate, certificate},
         {&TlsOptions::key, "-----BEGIN ENCRYPTED PRIVATE KEY-----"}},
        "「key」にはパスフレーズが");
    row("half", {{&TlsOptions::certificate, certificate}}, "両方を指定");
    row("both in one", {{&TlsOptions::certificate, certificate + key}}, "認証局、証明書に書かれた名前");
}

void ConnectionAdviceTest::theLibraryNamesNoFile()
{
    using Files = QList<std::pair<QString TlsOptions::*, QByteArray>>;
    const auto [files, advice] = fetched<Files, QString>();
    const QTemporaryDir folder;
    TlsOptions tls;
    for (const auto &[member, bytes] : files) {
        tls.*member = folder.filePath(member == &TlsOptions::authority         ? "authority"
                                      : member == &TlsOptions::authorityFolder ? "authorityFolder"
                                      : member == &TlsOptions::key             ? "key"
                                                                               : "certificate");
        if (!bytes.isEmpty())
            writeFile(tls.*member, bytes);
    }
    const QString told =
        connectionAdvice(Failure("TLS/SSL error: unsupported", 2026), tls).remove(folder.path() + u'/');
    QVERIFY2(told.contains(advice), qPrintable(told));
}

QTEST_GUILESS_MAIN(ConnectionAdviceTest)
#include "test_connectionadvice.moc"
