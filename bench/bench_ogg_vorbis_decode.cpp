// Ogg Vorbis decoding of one file: through AudioStreamOGGVorbis (a playback
// mixed at the file's own rate and pitch 1, so its resampler steps one
// frame at a time) and through stb_vorbis called directly into interleaved
// stereo floats. Engine/... against StbVorbis/... gives the ratio.

#include "core/class_db.h"
#include "core/os/thread.h"
#include "core/project_settings.h"
#include "core/register_core_types.h"
#include "core/rid.h"
#include "drivers/unix/mutex_posix.h"
#include "drivers/unix/rw_lock_posix.h"
#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"
#include "servers/audio_server.h"

#include <benchmark/benchmark.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

const int MIX_RATE = 44100;

class BenchAudioDriver : public AudioDriver {
public:
	const char *get_name() const override { return "Bench"; }
	Error init() override { return OK; }
	void start() override {}
	int get_mix_rate() const override { return MIX_RATE; }
	SpeakerMode get_speaker_mode() const override { return SPEAKER_MODE_STEREO; }
	void lock() override {}
	void unlock() override {}
	void finish() override {}
};

std::vector<uint8_t> clip() {
	std::ifstream f(std::string(ZELVO_AUDIO_DATA_DIR) + "/sine_441hz_mono_1s.ogg", std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct Engine {
	BenchAudioDriver driver;
	Ref<AudioStreamOGGVorbis> stream;

	Engine() {
		MutexPosix::make_default();
		RWLockPosix::make_default();
		Thread::_main_thread_id = Thread::get_caller_id();
		RID_OwnerBase::init_rid();
		ClassDB::init();
		register_core_types();
		memnew(ProjectSettings);
		driver.set_singleton();
		AudioServer *server = memnew(AudioServer);
		server->init();
		std::vector<uint8_t> bytes = clip();
		PoolVector<uint8_t> pv;
		pv.resize(bytes.size());
		PoolVector<uint8_t>::Write w = pv.write();
		for (size_t i = 0; i < bytes.size(); i++) {
			w[i] = bytes[i];
		}
		w = PoolVector<uint8_t>::Write();
		stream.instance();
		stream->set_data(pv);
	}
};

void BM_EngineDecode(benchmark::State &p_state) {
	static Engine *engine = new Engine;
	std::vector<AudioFrame> out(1024);
	int64_t frames = 0;
	for (auto _ : p_state) {
		Ref<AudioStreamPlayback> pb = engine->stream->instance_playback();
		pb->start(0);
		while (pb->is_playing()) {
			pb->mix(out.data(), 1.0, out.size());
			frames += out.size();
		}
		benchmark::DoNotOptimize(out.data());
	}
	p_state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineDecode)->Unit(benchmark::kMicrosecond);

void BM_StbVorbisDecode(benchmark::State &p_state) {
	std::vector<uint8_t> bytes = clip();
	std::vector<float> out(1024 * 2);
	int64_t frames = 0;
	for (auto _ : p_state) {
		int error = 0;
		stb_vorbis *v = stb_vorbis_open_memory(bytes.data(), int(bytes.size()), &error, nullptr);
		int got;
		while ((got = stb_vorbis_get_samples_float_interleaved(v, 2, out.data(), int(out.size()))) > 0) {
			frames += got;
		}
		stb_vorbis_close(v);
		benchmark::DoNotOptimize(out.data());
	}
	p_state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StbVorbisDecode)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
