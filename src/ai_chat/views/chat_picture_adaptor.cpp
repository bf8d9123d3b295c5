/*
 * Paints chat messages into one image and holds it while a preview page shows it. makePicture
 * turns QML maps into messages for show, which gathers window size, logo, QR code and avatar,
 * renders, and then opens the page. save hands the held image to a detached task, and closed drops
 * it and ends select mode. Each change of _picture raises _serial before pictureChanged is
 * emitted, so listeners see both new values together.
 */
#include "ai_chat/views/chat_picture_adaptor.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QWindow>

#include "ai_chat/logic/ai_chat_bloc.h"
#include "ai_chat/logic/save_chat_picture.h"
#include "ai_chat/view_model/chat_item_painter.h"
#include "ai_chat/view_model/qr_code.h"
#include "app/config/global_remote_config.h"
#include "app/platform/file_picker.h"
#include "app/platform/gallery.h"
#include "app/platform/platform_info.h"
#include "app/umeng/logging_uploader.h"
#include "authentication/user/user_bloc.h"
#include "components/views/app_image_provider.h"
#include "components/views/page_navigator.h"
#include "utils/coro.h"

namespace {

constexpr int kImageSide = 160;  // avatar and logo before the painter scales them

// The window the picture takes its size from: the visible one (the app has one).
QWindow *appWindow() {
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->isVisible()) return window;
    return nullptr;
}

// A user without a picture: the first letter on dark grey, as in the conversation.
QImage letterAvatar(const QString &name) {
    QImage image(kImageSide, kImageSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x51, 0x51, 0x51));
    // Without a name the avatar is the plain grey square.
    if (name.isEmpty()) return image;
    QPainter p(&image);
    QFont font(QStringLiteral("wxwk"));
    // Multiplying first matters in integer arithmetic: 160 * 18 / 44 gives 65, whereas 18 / 44 on
    // its own would be 0.
    font.setPixelSize(kImageSide * 18 / 44);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 178));
    p.drawText(image.rect(), Qt::AlignCenter, name.left(1).toUpper());
    return image;
}

}  // namespace

ChatPictureAdaptor::ChatPictureAdaptor(AppServices services, AiChatBloc *chat, UserBloc *user,
                                       std::shared_ptr<Gallery> gallery, QString supportDir, QObject *parent)
    : QObject(parent),
      _services(services),
      _chat(chat),
      _user(user),
      _gallery(std::move(gallery)),
      _supportDir(std::move(supportDir)),
      _picker(std::make_unique<SignalFilePicker>()) {
    // The picker belongs to this object, so its folder question has its own signal and is answered
    // through answerFolder or dismissFolder here.
    connect(_picker.get(), &SignalFilePicker::directoryRequested, this, &ChatPictureAdaptor::folderRequested);
}

ChatPictureAdaptor::~ChatPictureAdaptor() = default;

int ChatPictureAdaptor::pictureWidth() const {
    // Converts device pixels to logical ones: an image 780 pixels wide with a ratio of 2 reports
    // 390.
    return _picture.isNull() ? 0 : qRound(_picture.width() / _picture.devicePixelRatio());
}
int ChatPictureAdaptor::pictureHeight() const {
    return _picture.isNull() ? 0 : qRound(_picture.height() / _picture.devicePixelRatio());
}
int ChatPictureAdaptor::tileCount() const {
    // Rounds up, so a last partial tile counts: a height of kTileHeight gives 1, one more gives 2,
    // and no picture gives 0.
    return (pictureHeight() + kTileHeight - 1) / kTileHeight;
}

QImage ChatPictureAdaptor::avatar() const {
    const UserState &state = _user->state();
    const auto *user = std::get_if<UserAuthState>(&state);
    // Nobody signed in gets the default avatar; a signed-in user without a picture gets the letter
    // instead.
    if (!user) return AppImageProvider::defaultAvatar(kImageSide);
    const QString avatar = user->performance.avatar;
    if (avatar.isEmpty()) return letterAvatar(user->performance.username);
    return loadAvatarImage(avatar, AppImageProvider::defaultAvatar(kImageSide));
}

void ChatPictureAdaptor::makePicture(const QVariantList &messages) {
    QList<Message> list;
    for (const QVariant &entry : messages) {
        const QVariantMap map = entry.toMap();
        Message message;
        message.content = map.value(QStringLiteral("content")).toString();
        // An entry without a type counts as an answer. Content and type are the only keys read;
        // the other message fields keep their defaults.
        message.type = map.value(QStringLiteral("type"), Message::kTypeAnswer).toInt();
        list.append(message);
    }
    show(list);
}

void ChatPictureAdaptor::show(QList<Message> messages, std::optional<int> width) {
    _services.analytics().onEvent(QStringLiteral("create_image"), QStringLiteral("create_share_image"));
    // Size and ratio used when no window is visible.
    QSizeF window(390, 844);
    qreal ratio = 1;
    if (const QWindow *w = appWindow()) {
        window = QSizeF(w->width(), w->height());
        ratio = w->devicePixelRatio();
    }
    // Replaces the width alone; the height and the pixel ratio remain those of the window.
    if (width) window.setWidth(*width);
    ChatItemPainter painter(AppImageProvider::logo(kImageSide),
                            QrCode::encode(remoteConfig().officialWebsite).toImage(), std::move(messages), avatar(),
                            QGuiApplication::font());
    // Rendered before the page is pushed, so the page finds the finished picture when it loads.
    _picture = painter.render(window, ratio);
    ++_serial;
    emit pictureChanged();
    PageNavigator::instance()->push(QUrl(QStringLiteral("qrc:/Xingyu/AiChat/ChatPaintPage.qml")));
}

void ChatPictureAdaptor::save() {
    ChatPictureSaveContext context;
    // The context carries plain pointers; the picker and the gallery are kept alive by this
    // object.
    context.filePicker = _picker.get();
    context.gallery = _gallery.get();
    context.supportDir = _supportDir;
    xingyu::detach(saveChatPicture(_services, context, _picture), "save-chat-picture");
}

void ChatPictureAdaptor::closed() {
    _picker->dismiss();  // a folder question still open goes with the page
    // A null image also brings the width, the height and the tile count to 0.
    _picture = QImage();
    ++_serial;
    emit pictureChanged();
    _chat->cancelSelect();
}

void ChatPictureAdaptor::answerFolder(const QString &path) {
    _picker->answer(path);
}
void ChatPictureAdaptor::dismissFolder() {
    _picker->dismiss();
}
