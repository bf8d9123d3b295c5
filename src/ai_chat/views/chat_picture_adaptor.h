#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "ai_chat/model/message.h"
#include "app/services.h"
#include "components/views/qml_singleton.h"

class AiChatBloc;
class UserBloc;
class Gallery;
class SignalFilePicker;

// The chat picture for the views: "生成图片" renders the messages (the chat's selection, or a list
// handed over by a saved-session page) and opens the preview page "图片预览", which shows the
// picture in tiles and saves it; closing the preview ends the chat's select mode.
class ChatPictureAdaptor : public QObject, public QmlSingleton<ChatPictureAdaptor> {
    Q_OBJECT
    QML_NAMED_ELEMENT(ChatPicture)
    QML_SINGLETON
    Q_PROPERTY(int pictureWidth READ pictureWidth NOTIFY pictureChanged)
    Q_PROPERTY(int pictureHeight READ pictureHeight NOTIFY pictureChanged)
    Q_PROPERTY(int tileCount READ tileCount NOTIFY pictureChanged)
    Q_PROPERTY(int serial READ serial NOTIFY pictureChanged)
    Q_PROPERTY(int tileHeight READ tileHeight CONSTANT)
public:
    // Logical height of one preview tile: tall pictures are shown in pieces, never as one texture.
    static constexpr int kTileHeight = 1024;
    // The desktop action bar's pictures are this wide whatever the window's width.
    static constexpr int kDeskWidth = 360;

    ChatPictureAdaptor(AppServices services, AiChatBloc *chat, UserBloc *user, std::shared_ptr<Gallery> gallery,
                       QString supportDir, QObject *parent = nullptr);
    ~ChatPictureAdaptor() override;

    int pictureWidth() const;
    int pictureHeight() const;
    int tileCount() const;
    int serial() const { return _serial; }
    int tileHeight() const { return kTileHeight; }
    const QImage &picture() const { return _picture; }

    // A saved session's messages as [{content, type}] in their order; the window's width.
    Q_INVOKABLE void makePicture(const QVariantList &messages);
    // Renders and opens the preview. width: fixed, or the window's.
    void show(QList<Message> messages, std::optional<int> width = std::nullopt);
    // "保存图片".
    Q_INVOKABLE void save();
    // The preview went away: the picture is dropped and select mode ends.
    Q_INVOKABLE void closed();
    Q_INVOKABLE void answerFolder(const QString &path);
    Q_INVOKABLE void dismissFolder();

signals:
    void pictureChanged();
    void folderRequested(const QString &title);

private:
    QImage avatar() const;

    AppServices _services;
    AiChatBloc *_chat;
    UserBloc *_user;
    std::shared_ptr<Gallery> _gallery;
    QString _supportDir;
    std::unique_ptr<SignalFilePicker> _picker;
    QImage _picture;
    int _serial = 0;
};
