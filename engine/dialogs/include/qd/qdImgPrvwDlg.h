// The preview window of the background image: the picture at its own size in a bordered panel,
// the window's client area fitted to them.
#pragma once

#include <QDialog>
#include <QFrame>

#include <qd/graphics.h>
#include <qd/qdDlgControls.h>

class TqdImgPrvwDlg : public QDialog {
 public:
  explicit TqdImgPrvwDlg(QWidget* AParent = nullptr);
  // Shows a copy of APicture (not kept): the image takes the picture's size and the client area
  // is that size plus twice the panel's border width on each axis.
  void SetPicture(TPicture* APicture);

  QFrame* pnlBgImgPrvw;
  TqdPictureView* imgBgImgPrvw;
};
