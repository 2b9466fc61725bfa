/*
 * Finds frontal faces with OpenCV's Haar cascades and, on request, a pair of eyes in each. The
 * cascade files are loaded on the first call and shared by later ones. Each call makes a grey,
 * equalised copy of the picture, searches it, orders the hits and turns them into FaceData records
 * in picture coordinates. OpenCV exceptions become E_FAIL, so none of them reaches the caller.
 */
#include "platform/detect/FaceDetectorInternal.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace jvxImage
{
namespace
{
// loaded is true only when both files were read, so a missing eye cascade also stops searches that
// ask for faces alone.
struct Cascades
{
    cv::CascadeClassifier faces;
    cv::CascadeClassifier eyes;
    bool loaded = false;
};

// Loaded once; detection itself runs on the caller's thread with a copy per call.
const Cascades& LoadedCascades()
{
    static Cascades cascades;
    static std::once_flag once;
    // The outcome is kept for the life of the process, failure included; a later change of
    // PW_FACE_CASCADES has no effect. The exception is caught inside, because one that left
    // call_once would leave the flag unset and the load would run again on the next call.
    std::call_once(once,
                   []
                   {
                       const char* folder = std::getenv("PW_FACE_CASCADES");
                       const std::string base =
                           folder && *folder ? folder : "/usr/share/opencv4/haarcascades";
                       try
                       {
                           cascades.loaded =
                               cascades.faces.load(base + "/haarcascade_frontalface_default.xml") &&
                               cascades.eyes.load(base + "/haarcascade_eye.xml");
                       }
                       catch (const cv::Exception&)
                       {
                           cascades.loaded = false;
                       }
                   });
    return cascades;
}
} // namespace

// The cascades are checked before the picture, so an empty picture gives E_FAIL without them and
// S_OK with no faces when they are loaded.
HRESULT DetectFaces(const PixelBuffer& picture, bool eyes, std::vector<FaceData>& faces)
{
    faces.clear();
    const Cascades& shared = LoadedCascades();
    if (!shared.loaded)
        return E_FAIL;
    if (picture.Empty())
        return S_OK;
    try
    {
        const bool colour = picture.format == PixelFormat::Bgr24;
        // Wraps the caller's pixels without copying, hence the const_cast. Both branches below put
        // grey into memory of its own, so the equalising in place does not write to the picture.
        const cv::Mat source(picture.height, picture.width, colour ? CV_8UC3 : CV_8UC1,
                             const_cast<uint8_t*>(picture.pixels.data()), picture.stride);
        cv::Mat grey;
        if (colour)
            cv::cvtColor(source, grey, cv::COLOR_BGR2GRAY);
        else
            grey = source.clone();
        cv::equalizeHist(grey, grey);
        cv::CascadeClassifier faceCascade = shared.faces;
        cv::CascadeClassifier eyeCascade = shared.eyes;
        std::vector<cv::Rect> rects;
        std::vector<int> strengths; // the detections merged into each face
        // A face must span a twelfth of the shorter side, but at least 24 pixels: 2400 x 3000
        // gives 200, while 240 x 320 gives 20 and is raised to 24.
        const int smallest = std::max(24, std::min(picture.width, picture.height) / 12);
        faceCascade.detectMultiScale(grey, rects, strengths, 1.1, 4, 0, cv::Size(smallest, smallest));
        // The face the detector is surest of comes first (the crop places the first face), then
        // the larger: in a portrait the sitter's face gathers several times the detections of a
        // face-like patch of the background, which may be larger.
        std::vector<size_t> order(rects.size());
        // Indices are sorted instead of the rectangles, so that rects and strengths stay paired.
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b)
                  {
                      if (strengths[a] != strengths[b])
                          return strengths[a] > strengths[b];
                      return rects[a].area() > rects[b].area();
                  });
        for (size_t index : order)
        {
            const cv::Rect& f = rects[index];
            FaceData face;
            // Zeroed flags and eye rectangles mean that no eyes were found, which stays so unless
            // a pair turns up below.
            std::memset(&face, 0, sizeof face);
            face.left = f.x;
            face.top = f.y;
            face.right = f.x + f.width;
            face.bottom = f.y + f.height;
            if (eyes)
            {
                // Searching the upper half keeps mouth and nostrils from passing as eyes. The
                // height is held to at least one row.
                const cv::Rect upper(f.x, f.y, f.width, std::max(1, f.height / 2));
                std::vector<cv::Rect> found2;
                eyeCascade.detectMultiScale(grey(upper), found2, 1.1, 3, 0,
                                            cv::Size(std::max(8, f.width / 10), std::max(8, f.width / 10)));
                if (found2.size() >= 2)
                {
                    // With more than two hits the two largest are taken as the eyes; with fewer
                    // than two the face is kept without eyes.
                    std::sort(found2.begin(), found2.end(),
                              [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
                    cv::Rect l = found2[0], r = found2[1];
                    // leftEye is the one further left in the picture, not the sitter's own left.
                    if (l.x > r.x)
                        std::swap(l, r);
                    // The hits are relative to upper, so its origin is added: a face at x 100 with
                    // an eye at 30 puts the eye at 130.
                    const LONG left[4] = {upper.x + l.x, upper.y + l.y, upper.x + l.x + l.width,
                                          upper.y + l.y + l.height};
                    const LONG right[4] = {upper.x + r.x, upper.y + r.y, upper.x + r.x + r.width,
                                           upper.y + r.y + r.height};
                    std::copy(left, left + 4, face.leftEye);
                    std::copy(right, right + 4, face.rightEye);
                    face.flags |= FaceEyesValid;
                }
            }
            faces.push_back(face);
        }
        return S_OK;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    catch (const cv::Exception&)
    {
        return E_FAIL;
    }
}
} // namespace jvxImage
