import QtQuick
import Xingyu.Components
import Xingyu.Authentication

// The user's picture: the letter avatar for a user without one, the default picture for a visitor.
Item {
    id: root
    property int size: 44
    property int border: 0
    width: size
    height: size

    FirstCharHead {
        visible: !UserBloc.visitor && UserBloc.avatar === ""
        size: root.size
        text: UserBloc.username
    }
    CircleImage {
        visible: UserBloc.visitor || UserBloc.avatar !== ""
        size: root.size
        ring: root.border
        // The one application picture an avatar names is the default one, which the app draws.
        source: UserBloc.visitor || UserBloc.avatar.startsWith("assets") ? "image://xy/avatar-default"
              : UserBloc.avatar
    }
}
