#include "drivers/alsa/audio_driver_alsa.h"

#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/print_string.h"
#include "core/project_settings.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <mutex>

// Every configuration step fails alike: ALSA's text to standard error, the
// PCM closed, ERR_CANT_OPEN.
#define ALSA_CHECK_STATUS()                                          \
	if (status < 0) {                                                \
		fprintf(stderr, "ALSA ERR: %s\n", snd_strerror(status));     \
		finish_device();                                             \
		ERR_FAIL_COND_V(status < 0, ERR_CANT_OPEN);                  \
	}

// libasound prints its own lines for every step that fails, eight of them
// when a machine has no sound card at all; the driver reports the failure
// itself, so theirs show only in verbose mode.
static void _alsa_lib_error(const char *p_file, int p_line, const char *p_function, int p_err, const char *p_fmt, ...) {
	OS *os = OS::get_singleton();
	if (!os || !os->is_stdout_verbose()) {
		return;
	}
	char message[1024];
	va_list args;
	va_start(args, p_fmt);
	vsnprintf(message, sizeof(message), p_fmt, args);
	va_end(args);
	if (p_err) {
		fprintf(stderr, "ALSA lib %s:%i:(%s) %s: %s\n", p_file, p_line, p_function, message, snd_strerror(p_err));
	} else {
		fprintf(stderr, "ALSA lib %s:%i:(%s) %s\n", p_file, p_line, p_function, message);
	}
}

// Routes libasound's messages through _alsa_lib_error while alive. The
// handler is global to the process and probes may overlap (start-up and the
// mixing thread's device switch), so the outermost scope installs it and
// puts back whatever handler was there before.
class AlsaLibErrorScope {
	static inline std::mutex mutex;
	static inline int depth = 0;
	static inline snd_lib_error_handler_t previous = nullptr;

public:
	AlsaLibErrorScope() {
		std::lock_guard<std::mutex> guard(mutex);
		if (depth++ == 0) {
			previous = snd_lib_error;
			snd_lib_error_set_handler(_alsa_lib_error);
		}
	}
	~AlsaLibErrorScope() {
		std::lock_guard<std::mutex> guard(mutex);
		if (--depth == 0) {
			snd_lib_error_set_handler(previous);
		}
	}
	AlsaLibErrorScope(const AlsaLibErrorScope &) = delete;
	AlsaLibErrorScope &operator=(const AlsaLibErrorScope &) = delete;
};

Error AudioDriverALSA::init_device() {
	AlsaLibErrorScope quiet_alsa;
	mix_rate = GLOBAL_DEF("audio/mix_rate", 44100);
	speaker_mode = SPEAKER_MODE_STEREO;
	channels = 2;

	lock();
	if (device_name != "Default" && get_device_list().find(device_name) == -1) {
		device_name = "Default";
		new_device = "Default";
	}
	String pcm_name = device_name == "Default" ? String("default") : device_name.get_slice(";", 0);
	unlock();

	int status = snd_pcm_open(&pcm_handle, pcm_name.utf8().get_data(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
	ERR_FAIL_COND_V(status < 0, ERR_CANT_OPEN);
	pcm_open = true;

	snd_pcm_hw_params_t *hwparams;
	snd_pcm_hw_params_alloca(&hwparams);
	status = snd_pcm_hw_params_any(pcm_handle, hwparams);
	ALSA_CHECK_STATUS();
	status = snd_pcm_hw_params_set_access(pcm_handle, hwparams, SND_PCM_ACCESS_RW_INTERLEAVED);
	ALSA_CHECK_STATUS();
	status = snd_pcm_hw_params_set_format(pcm_handle, hwparams, SND_PCM_FORMAT_S16_LE);
	ALSA_CHECK_STATUS();
	status = snd_pcm_hw_params_set_channels(pcm_handle, hwparams, 2);
	ALSA_CHECK_STATUS();
	// The mix rate follows what the device accepts.
	status = snd_pcm_hw_params_set_rate_near(pcm_handle, hwparams, &mix_rate, nullptr);
	ALSA_CHECK_STATUS();

	int latency = GLOBAL_DEF("audio/output_latency", 15);
	buffer_frames = get_buffer_frames_for_latency(latency, mix_rate);
	unsigned int periods = 2;
	buffer_size = buffer_frames * periods;
	period_size = buffer_frames;
	status = snd_pcm_hw_params_set_buffer_size_near(pcm_handle, hwparams, &buffer_size);
	ALSA_CHECK_STATUS();
	status = snd_pcm_hw_params_set_period_size_near(pcm_handle, hwparams, &period_size, nullptr);
	ALSA_CHECK_STATUS();

	if (OS::get_singleton()->is_stdout_verbose()) {
		print_line("audio buffer frames: " + itos(period_size) + " calculated latency: " + itos(period_size * 1000 / mix_rate) + "ms");
	}

	status = snd_pcm_hw_params_set_periods_near(pcm_handle, hwparams, &periods, nullptr);
	ALSA_CHECK_STATUS();
	status = snd_pcm_hw_params(pcm_handle, hwparams);
	ALSA_CHECK_STATUS();

	snd_pcm_sw_params_t *swparams;
	snd_pcm_sw_params_alloca(&swparams);
	status = snd_pcm_sw_params_current(pcm_handle, swparams);
	ALSA_CHECK_STATUS();
	status = snd_pcm_sw_params_set_avail_min(pcm_handle, swparams, period_size);
	ALSA_CHECK_STATUS();
	status = snd_pcm_sw_params_set_start_threshold(pcm_handle, swparams, 1);
	ALSA_CHECK_STATUS();
	status = snd_pcm_sw_params(pcm_handle, swparams);
	ALSA_CHECK_STATUS();

	// Zeroed: silence until the server writes into the block.
	samples_in.resize(period_size * channels);
	samples_out.resize(period_size * channels);
	memset(samples_in.ptrw(), 0, samples_in.size() * sizeof(int32_t));
	memset(samples_out.ptrw(), 0, samples_out.size() * sizeof(int16_t));

	// Opened non-blocking so a busy device fails at once; written blocking.
	snd_pcm_nonblock(pcm_handle, 0);
	return OK;
}

void AudioDriverALSA::finish_device() {
	if (pcm_open) {
		snd_pcm_close(pcm_handle);
		pcm_handle = nullptr;
		pcm_open = false;
	}
}

Error AudioDriverALSA::init() {
	active = false;
	thread_exited = false;
	exit_thread = false;
	pcm_open = false;

	Error err = init_device();
	if (err != OK) {
		return err;
	}

	mutex = Mutex::create(true);
	thread = Thread::create(AudioDriverALSA::thread_func, this);
	if (!thread) {
		if (mutex) {
			memdelete(mutex);
			mutex = nullptr;
		}
		finish_device();
	}
	ERR_FAIL_COND_V(!thread, ERR_CANT_OPEN);
	return OK;
}

// --- Mixing thread ---

snd_pcm_sframes_t AudioDriverALSA::_pcm_writei(const int16_t *p_frames, snd_pcm_uframes_t p_count) {
	return snd_pcm_writei(pcm_handle, p_frames, p_count);
}

int AudioDriverALSA::_pcm_recover(int p_error) {
	return snd_pcm_recover(pcm_handle, p_error, 1);
}

void AudioDriverALSA::_write_frames(const int16_t *p_block, snd_pcm_uframes_t p_frames, int p_channels) {
	snd_pcm_uframes_t left = p_frames;
	snd_pcm_uframes_t written = 0;
	while (left > 0 && !exit_thread) {
		snd_pcm_sframes_t wrote = _pcm_writei(p_block + written * p_channels, left);
		if (wrote >= 0) {
			snd_pcm_uframes_t count = MIN((snd_pcm_uframes_t)wrote, left);
			written += count;
			left -= count;
			continue;
		}
		if (exit_thread) {
			break;
		}
		if (wrote == -EAGAIN) {
			OS::get_singleton()->delay_usec(1000);
			continue;
		}
		int status = _pcm_recover(wrote);
		if (status < 0) {
			fprintf(stderr, "ALSA failed and can't recover: %s\n", snd_strerror(wrote));
			active = false;
			exit_thread = true;
		}
	}
}

bool AudioDriverALSA::_switch_device() {
	finish_device();
	if (init_device() == OK) {
		return true;
	}
	ERR_PRINT("ALSA: init_device error");
	lock();
	device_name = "Default";
	new_device = "Default";
	unlock();
	return init_device() == OK;
}

void AudioDriverALSA::thread_func(void *p_udata) {
	AudioDriverALSA *ad = static_cast<AudioDriverALSA *>(p_udata);

	while (!ad->exit_thread) {
		int count = ad->period_size * ad->channels;
		if (ad->active) {
			ad->lock();
			ad->audio_server_process(ad->period_size, ad->samples_in.ptrw());
			ad->unlock();
			const int32_t *in = ad->samples_in.ptr();
			int16_t *out = ad->samples_out.ptrw();
			for (int i = 0; i < count; i++) {
				out[i] = in[i] >> 16;
			}
		} else {
			memset(ad->samples_out.ptrw(), 0, count * sizeof(int16_t));
		}

		ad->_write_frames(ad->samples_out.ptr(), ad->period_size, ad->channels);

		ad->lock();
		bool switching = ad->new_device != ad->device_name;
		if (switching) {
			ad->device_name = ad->new_device;
		}
		ad->unlock();
		if (switching && !ad->_switch_device()) {
			ad->active = false;
			ad->exit_thread = true;
		}
	}

	ad->thread_exited = true;
}

// --- Interface ---

Array AudioDriverALSA::get_device_list() {
	Array list;
	list.push_back("Default");

	AlsaLibErrorScope quiet_alsa;
	void **hints;
	if (snd_device_name_hint(-1, "pcm", &hints) < 0) {
		return list;
	}
	for (void **n = hints; *n != nullptr; n++) {
		char *name = snd_device_name_get_hint(*n, "NAME");
		char *desc = snd_device_name_get_hint(*n, "DESC");
		if (name && strncmp(name, "plughw", 6) == 0) {
			if (desc) {
				list.push_back(String(name) + ";" + String(desc));
			} else {
				list.push_back(String(name));
			}
		}
		free(desc);
		free(name);
	}
	snd_device_name_free_hint(hints);
	return list;
}

void AudioDriverALSA::start() {
	active = true;
}

int AudioDriverALSA::get_mix_rate() const {
	return mix_rate;
}

AudioDriver::SpeakerMode AudioDriverALSA::get_speaker_mode() const {
	return speaker_mode;
}

String AudioDriverALSA::get_device() {
	lock();
	String name = device_name;
	unlock();
	return name;
}

void AudioDriverALSA::set_device(String p_device) {
	lock();
	new_device = p_device;
	unlock();
}

void AudioDriverALSA::lock() {
	// Made before the thread starts and freed after it ends, so the thread's
	// first lock already holds it.
	if (!mutex) {
		return;
	}
	mutex->lock();
}

void AudioDriverALSA::unlock() {
	if (!mutex) {
		return;
	}
	mutex->unlock();
}

void AudioDriverALSA::finish() {
	if (!thread) {
		return;
	}
	exit_thread = true;
	Thread::wait_to_finish(thread);
	finish_device();
	memdelete(thread);
	thread = nullptr;
	if (mutex) {
		memdelete(mutex);
		mutex = nullptr;
	}
}
