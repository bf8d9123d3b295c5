#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

#include "components/diagram/diagram_renderer.h"

class QTimer;
class QWebEnginePage;
class QWebEngineProfile;

// Mermaid in one hidden web page, started when the first diagram needs it and reused for every
// later one. The page's profile is off the record and reaches nothing but the app's own resources
// (no file, no network). A diagram that does not parse, or that takes longer than kTimeoutMs, fails.
class MermaidRenderer : public DiagramRenderer {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 20000;
    static constexpr int kLoadTimeoutMs = 60000;
    explicit MermaidRenderer(QObject *parent = nullptr);
    ~MermaidRenderer() override;
    void render(quint64 job, const QString &source) override;

private:
    void start();
    void onMessage(const QString &message);
    void send(quint64 job, const QString &source);
    void fail(quint64 job);
    void failAll();
    std::unique_ptr<QWebEngineProfile> _profile;
    std::unique_ptr<QWebEnginePage> _page;  // after the profile: it goes first
    QTimer *_loadTimer = nullptr;
    bool _ready = false;
    bool _broken = false;
    QList<QPair<quint64, QString>> _waiting;  // asked before the page was ready
    QHash<quint64, QTimer *> _running;
};
