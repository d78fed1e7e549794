#pragma once
// A dialog that waits for its answer without taking the focus from the program the
// user works in: for the windows that come up while Tovrane is not the active program.

class QDialog;

// Shows dialog without modality and without activating it (Qt::WA_ShowWithoutActivating),
// and waits in a local event loop until it is closed, as exec() would; returns its
// result(). The keyboard stays with the active program. A modal exec() asks for
// activation on X11 whatever the dialog's attributes. The rest of the program takes
// input meanwhile: its owner must refuse what may not start then. Returns at once,
// as exec() does, once the application has been told to quit.
int ExecWithoutFocus(QDialog& dialog);

// exec() when takeFocus, ExecWithoutFocus otherwise.
int ExecDialog(QDialog& dialog, bool takeFocus);
