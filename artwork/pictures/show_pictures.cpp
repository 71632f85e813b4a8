/*
 * Ties each picture's container name and stored size to the generator that makes it; nothing is
 * drawn until a caller invokes make.
 */
#include "artwork/pictures/show_pictures.h"

namespace kalvero::artwork {

const std::vector<ShowPicture>& ShowPictures() {
  // Built on the first call; later calls return the same vector.
  static const std::vector<ShowPicture> kPictures = {
      {"title_falcon_drawing", 28937, &MakeFalconDrawing},
      {"title_falcon_photo", 27143, &MakeFalconPhoto},
      {"title_logo", 5026, &MakeTitleLogo},
      {"title_spire_top", 5336, &MakeSpireTop},
      {"title_cathedral", 21745, &MakeCathedral},
      {"cube_picture2", 49336, &MakeCubePicture2},
      {"cube_face", 17940, &MakeCubeFace},
      {"emblem_background", 58532, &MakeEmblemBackground},
      {"morph_start", 9259, &MakeMorphStart},
      {"morph_end", 45876, &MakeMorphEnd},
  };
  return kPictures;
}

}  // namespace kalvero::artwork
