/*
 * Wraps libavcodec's VP6 decoder: one compressed frame goes in, one planar 4:2:0 picture comes
 * out. The constructor opens the codec and allocates a packet and two frames; when a step fails, a
 * pointer stays null and Valid() tells. DecodeFrame decodes into the scratch frame and moves it to
 * the kept one only after checking it, so a failed decode leaves the last picture's planes intact.
 */
#include "platform/video/Vp6Decoder.h"

#include <algorithm>
#include <climits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace Vp6 {

struct Decoder::State {
  AVCodecContext* context = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;  // the picture handed out, kept until a good decode replaces it
  AVFrame* scratch = nullptr;
  // The libav free functions accept null and clear the pointer they are given, so a State whose
  // set-up stopped halfway is released correctly too.
  ~State() {
    av_frame_free(&scratch);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
  }
};

Decoder::Decoder(int32_t width, int32_t height) : m_state(new State), m_width(width), m_height(height) {
  av_log_set_level(AV_LOG_QUIET);
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_VP6);
  if (codec == nullptr || width <= 0 || height <= 0) return;
  m_state->context = avcodec_alloc_context3(codec);
  if (m_state->context == nullptr) return;
  m_state->context->width = width;
  m_state->context->height = height;
  m_state->context->thread_count = 1;
  if (avcodec_open2(m_state->context, codec, nullptr) < 0) {
    avcodec_free_context(&m_state->context);
    return;
  }
  m_state->packet = av_packet_alloc();
  m_state->frame = av_frame_alloc();
  m_state->scratch = av_frame_alloc();
}

// Defined here because the unique_ptr needs the complete State to delete it.
Decoder::~Decoder() = default;

bool Decoder::Valid() const {
  return m_state->context != nullptr && m_state->packet != nullptr && m_state->frame != nullptr &&
         m_state->scratch != nullptr;
}

bool Decoder::DecodeFrame(const uint8_t* data, size_t size) {
  if (!Valid() || data == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX)) return false;
  // The decoder reads up to its padding past the data: decode from a padded copy.
  if (av_new_packet(m_state->packet, static_cast<int>(size)) < 0) return false;
  std::copy(data, data + size, m_state->packet->data);
  const int sent = avcodec_send_packet(m_state->context, m_state->packet);
  av_packet_unref(m_state->packet);
  if (sent < 0) return false;
  AVFrame* scratch = m_state->scratch;
  if (avcodec_receive_frame(m_state->context, scratch) < 0) return false;
  if (scratch->format != AV_PIX_FMT_YUV420P || scratch->width != m_width || scratch->height != m_height) {
    av_frame_unref(scratch);
    return false;
  }
  AVFrame* frame = m_state->frame;
  // av_frame_move_ref overwrites its target without releasing it, so the old buffers go first.
  // From here until the loop has run, m_picture points at planes that are no longer held.
  av_frame_unref(frame);
  av_frame_move_ref(frame, scratch);
  for (int i = 0; i < 3; ++i) {
    m_picture.plane[i] = frame->data[i];
    m_picture.stride[i] = frame->linesize[i];
  }
  m_picture.width = frame->width;
  m_picture.height = frame->height;
  return true;
}

}  // namespace Vp6
