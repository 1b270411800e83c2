/*
 * Allocates a picture of `size`, builds the journal from its height, then fills it.
 */
#include "pictures/journaled_picture.h"

#include "pictures/picture.h"

namespace form {

JournaledPicture::JournaledPicture(QSize size, QColor fill)
    : m_picture(allocatePicture(size)), m_journal(m_picture.height())
{
    m_picture.fill(fill);
}

} // namespace form
