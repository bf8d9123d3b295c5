/*
 * Puts an AppwriteDouble behind an HTTP server and gives tests control over it. A request under
 * /v1/ is traced, may be taken by a scheduled fault, and otherwise goes to the double, which comes
 * back through run() for function executions. The account and document helpers work on the same
 * store as the double, so what a test seeds is what clients then see.
 */
#include "support/fake_appwrite.h"

FakeAppwrite::FakeAppwrite(QString projectId, QObject *parent)
    : QObject(parent), _double(&_store, {.projectId = std::move(projectId), .strictClient = true}) {
    _double.setFunctionRunner([this](const Call &call) { return run(call); });
    _server.handle("*", QStringLiteral("/v1/"), [this](const RecordedRequest &r) { return answer(r); });
}

bool FakeAppwrite::start() {
    return _server.start();
}

QString FakeAppwrite::endpoint() const {
    return _server.baseUrl().toString() + QStringLiteral("/v1");
}

QString FakeAppwrite::addAccount(const QString &email, const QString &password, const QString &name,
                                 const QJsonObject &prefs) {
    return _double.createAccount(email, password, name, prefs);
}

// Replaces the prefs as a whole, without merging, and keeps the account's other members. The user
// must exist, since get() gives {} for an unknown id.
void FakeAppwrite::setPrefs(const QString &userId, const QJsonObject &prefs) {
    QJsonObject a = _store.get(AppwriteDouble::kAccounts, userId);
    a.insert(QStringLiteral("prefs"), prefs);
    _store.put(AppwriteDouble::kAccounts, userId, a);
}

QJsonObject FakeAppwrite::account(const QString &userId) const {
    return _store.get(AppwriteDouble::kAccounts, userId);
}

QString FakeAppwrite::addDocument(const QString &collectionId, const QJsonObject &data) {
    QJsonObject doc = data;
    const QString id = _store.newId();
    // Set after copying data, so a "$id" that the caller passed gives way to the fresh one.
    doc.insert(QStringLiteral("$id"), id);
    doc.insert(QStringLiteral("$collectionId"), collectionId);
    doc.insert(QStringLiteral("$databaseId"), kDatabaseId);
    _store.put(AppwriteDouble::documentKind(collectionId), id, doc);
    return id;
}

QJsonObject FakeAppwrite::document(const QString &collectionId, const QString &documentId) const {
    return _store.get(AppwriteDouble::documentKind(collectionId), documentId);
}

QList<QJsonObject> FakeAppwrite::documents(const QString &collectionId) const {
    return _store.all(AppwriteDouble::documentKind(collectionId));
}

void FakeAppwrite::onFunction(const QString &functionId, FunctionHandler handler) {
    _functions[functionId] = std::move(handler);  // QHash::insert copies
}

QList<FakeAppwrite::Call> FakeAppwrite::calls(const QString &functionId) const {
    if (functionId.isEmpty()) return _calls;
    QList<Call> out;
    for (const Call &c : _calls)
        if (c.functionId == functionId) out.append(c);
    return out;
}

std::optional<FakeAppwrite::Execution> FakeAppwrite::run(const Call &call) {
    const auto handler = _functions.find(call.functionId);
    // Returns before recording, so calls() lists only executions that had a handler.
    if (handler == _functions.end()) return std::nullopt;
    _calls.append(call);
    return (*handler)(call);
}

void FakeAppwrite::fault(const QByteArray &method, const QString &pathPrefix, int status, const QString &type,
                         const QString &message, int times) {
    _faults.append({method, pathPrefix, status, type, message, times});
}

FakeResponse FakeAppwrite::answer(const RecordedRequest &request) {
    // "/v1/account" becomes "/account"; fault prefixes are therefore given without "/v1".
    const QString path = request.path.mid(3);  // after "/v1"
    // Traced ahead of the faults, so refused requests show up as well.
    _trace.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + path);
    for (int i = 0; i < _faults.size(); ++i) {
        Fault &f = _faults[i];
        if ((f.method == "*" || f.method == request.method) && path.startsWith(f.prefix)) {
            // A 502 comes as a gateway's HTML page and ignores the fault's type and message.
            const FakeResponse r = f.status == 502 ? FakeResponse::text(502, "<html>Bad Gateway</html>", "text/html")
                                                   : AppwriteDouble::error(f.status, f.type, f.message);
            // The response is built first because f refers to the element removed here. With times
            // 2 the fault answers two requests; 0 still answers one.
            if (--f.times <= 0) _faults.removeAt(i);
            return r;
        }
    }
    FakeResponse r = _double.answer(request);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // "/databases/D/collections/C/documents" splits into five parts with "documents" at index 4.
    // The delay is added once the double has answered, so an update is already stored while the
    // client waits.
    const bool documents =
        parts.size() >= 5 && parts[0] == QLatin1String("databases") && parts[4] == QLatin1String("documents");
    if (documents && _documentDelayMs > 0) r.headerDelay(_documentDelayMs);
    return r;
}
