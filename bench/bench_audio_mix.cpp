// The mixer under load: 64 AudioStreamPlayer nodes in a scene tree, half
// playing looping sample streams and half looping Ogg Vorbis streams, all at
// pitches other than 1, mixed on one core through a driver without a device
// or thread. The real-time factor (seconds of audio per second of work) is
// reported as the counter "rt_factor".

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/os/thread.h"
#include "core/project_settings.h"
#include "core/register_core_types.h"
#include "core/rid.h"
#include "drivers/unix/mutex_posix.h"
#include "drivers/unix/os_unix.h"
#include "drivers/unix/rw_lock_posix.h"
#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"
#include "scene/audio/audio_player.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/audio_stream_sample.h"
#include "scene/scene_string_names.h"
#include "servers/audio_server.h"
#include "servers/visual/visual_server_raster.h"
#include "support/fake_rasterizer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

const int PLAYERS = 64;
const int MIX_RATE = 44100;
const int SECONDS = 10;

// Hands blocks to the server on the calling thread.
class BenchAudioDriver : public AudioDriver {
public:
	std::vector<int32_t> block;
	const char *get_name() const override { return "Bench"; }
	Error init() override { return OK; }
	void start() override {}
	int get_mix_rate() const override { return MIX_RATE; }
	SpeakerMode get_speaker_mode() const override { return SPEAKER_MODE_STEREO; }
	void lock() override {}
	void unlock() override {}
	void finish() override {}
	void mix(int p_frames) {
		block.resize(size_t(p_frames) * 2);
		audio_server_process(p_frames, block.data(), false);
	}
};

class BenchOS : public OS_Unix {
public:
	int get_video_driver_count() const override { return 1; }
	const char *get_video_driver_name(int p_driver) const override { return "None"; }
	Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override { return OK; }
	void set_main_loop(MainLoop *p_main_loop) override {}
	void delete_main_loop() override {}
	void finalize() override {}
	bool _check_internal_feature_support(const String &p_feature) override { return false; }
	Point2 get_mouse_position() const override { return Point2(); }
	int get_mouse_button_state() const override { return 0; }
	void set_window_title(const String &p_title) override {}
	void set_video_mode(const VideoMode &p_video_mode, int p_screen) override {}
	VideoMode get_video_mode(int p_screen) const override { return VideoMode(); }
	void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen) const override {}
	Size2 get_window_size() const override { return Size2(); }
	MainLoop *get_main_loop() const override { return nullptr; }
	bool can_draw() const override { return false; }
	void set_cursor_shape(CursorShape p_shape) override {}
	void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) override {}
};

PoolVector<uint8_t> read_clip(const char *p_name) {
	std::ifstream f(std::string(ZELVO_AUDIO_DATA_DIR) + "/" + p_name, std::ios::binary);
	std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
	PoolVector<uint8_t> pv;
	pv.resize(bytes.size());
	PoolVector<uint8_t>::Write w = pv.write();
	for (size_t i = 0; i < bytes.size(); i++) {
		w[i] = uint8_t(bytes[i]);
	}
	return pv;
}

// Half a second of a 16-bit stereo chord at 22050 Hz, looping forward.
Ref<AudioStreamSample> make_sample() {
	const int frames = 11025;
	PoolVector<uint8_t> data;
	data.resize(frames * 4);
	PoolVector<uint8_t>::Write w = data.write();
	for (int n = 0; n < frames; n++) {
		for (int c = 0; c < 2; c++) {
			int16_t v = int16_t(8000 * std::sin(2 * M_PI * (c ? 330 : 220) * n / 22050.0));
			w[n * 4 + c * 2] = uint8_t(v & 0xff);
			w[n * 4 + c * 2 + 1] = uint8_t((v >> 8) & 0xff);
		}
	}
	w = PoolVector<uint8_t>::Write();
	Ref<AudioStreamSample> s;
	s.instance();
	s->set_format(AudioStreamSample::FORMAT_16_BITS);
	s->set_stereo(true);
	s->set_mix_rate(22050);
	s->set_loop_mode(AudioStreamSample::LOOP_FORWARD);
	s->set_loop_end(frames);
	s->set_data(data);
	return s;
}

struct MixScene {
	BenchAudioDriver driver;
	AudioServer *server = nullptr;
	SceneTree *tree = nullptr;

	MixScene() {
		MutexPosix::make_default();
		RWLockPosix::make_default();
		memnew(BenchOS);
		Thread::_main_thread_id = Thread::get_caller_id();
		RID_OwnerBase::init_rid();
		ClassDB::init();
		register_core_types();
		memnew(ProjectSettings);
		GLOBAL_DEF("node/name_num_separator", 0);
		GLOBAL_DEF("node/name_casing", 0);
		memnew(MessageQueue);
		SceneStringNames::create();
		Node::init_node_hrcr();
		FakeRasterizer::install();
		memnew(VisualServerRaster);
		driver.set_singleton();
		server = memnew(AudioServer);
		server->init();
		tree = memnew(SceneTree);
		tree->init();

		Ref<AudioStreamSample> sample = make_sample();
		Ref<AudioStreamOGGVorbis> ogg;
		ogg.instance();
		ogg->set_data(read_clip("sine_441hz_mono_1s.ogg"));
		ogg->set_loop(true);
		for (int i = 0; i < PLAYERS; i++) {
			AudioStreamPlayer *player = memnew(AudioStreamPlayer);
			player->set_stream(i % 2 ? Ref<AudioStream>(ogg) : Ref<AudioStream>(sample));
			player->set_pitch_scale(0.75f + 0.01f * i);
			player->set_volume_db(-24);
			tree->get_root()->add_child(player);
			player->play(0.01f * i);
		}
	}
};

void BM_MixPlayers(benchmark::State &p_state) {
	static MixScene *scene = new MixScene;
	const int blocks = SECONDS * MIX_RATE / 1024;
	for (auto _ : p_state) {
		for (int i = 0; i < blocks; i++) {
			scene->driver.mix(1024);
		}
		benchmark::DoNotOptimize(scene->driver.block.data());
	}
	// Seconds of audio mixed per second of work.
	p_state.counters["rt_factor"] = benchmark::Counter(double(SECONDS) * p_state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixPlayers)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
