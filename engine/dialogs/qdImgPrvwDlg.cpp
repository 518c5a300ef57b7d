// The preview window of the background image.
#include <qd/qdImgPrvwDlg.h>

#include "qdDlgResStrs.h"

TqdImgPrvwDlg::TqdImgPrvwDlg(QWidget* AParent)
    : QDialog(AParent),
      pnlBgImgPrvw(new QFrame(this)),
      imgBgImgPrvw(new TqdPictureView(pnlBgImgPrvw)) {
  setWindowTitle(QString::fromUtf16(SImgPrvwDlgCaption));
  pnlBgImgPrvw->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pnlBgImgPrvw->setLineWidth(2);
  NameControls({QD_NAMED(pnlBgImgPrvw), QD_NAMED(imgBgImgPrvw)});
}

// Fits the window to the picture. With a frame width of 2, a 100 by 50 picture is placed at (2,
// 2), and panel and dialog both become 104 by 54, so the frame covers no part of it.
void TqdImgPrvwDlg::SetPicture(TPicture* APicture) {
  // The size is read back from the control's own picture below, so the assignment has to come
  // first.
  imgBgImgPrvw->GetPicture()->Assign(APicture);
  imgBgImgPrvw->PictureChanged();
  const int Border = pnlBgImgPrvw->frameWidth();
  const int Width = imgBgImgPrvw->GetPicture()->GetWidth();
  const int Height = imgBgImgPrvw->GetPicture()->GetHeight();
  imgBgImgPrvw->setGeometry(Border, Border, Width, Height);
  pnlBgImgPrvw->setGeometry(0, 0, Width + 2 * Border, Height + 2 * Border);
  setFixedSize(Width + 2 * Border, Height + 2 * Border);
}
