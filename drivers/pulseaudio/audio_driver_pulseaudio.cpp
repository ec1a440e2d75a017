#include "drivers/pulseaudio/audio_driver_pulseaudio.h"

#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/print_string.h"
#include "core/project_settings.h"

#include <string.h>

// --- Channel rules ---

int AudioDriverPulseAudio::get_mix_channels_for_device(int p_device_channels) {
	switch (p_device_channels) {
		case 1:
		case 3:
		case 5:
		case 7:
			return p_device_channels + 1;
		case 2:
		case 4:
		case 6:
		case 8:
			return p_device_channels;
	}
	return 0;
}

void AudioDriverPulseAudio::convert_block(const int32_t *p_in, int16_t *p_out, unsigned int p_frames, int p_mix_channels, int p_device_channels) {
	if (p_mix_channels == p_device_channels) {
		unsigned int count = p_frames * p_device_channels;
		for (unsigned int i = 0; i < count; i++) {
			p_out[i] = p_in[i] >> 16;
		}
		return;
	}
	for (unsigned int f = 0; f < p_frames; f++) {
		const int32_t *src = p_in + f * p_mix_channels;
		int16_t *dst = p_out + f * p_device_channels;
		for (int c = 0; c < p_device_channels - 1; c++) {
			dst[c] = src[c] >> 16;
		}
		// Halved first, so two full-scale samples cannot overflow the sum.
		int32_t l = src[p_mix_channels - 2] / 2;
		int32_t r = src[p_mix_channels - 1] / 2;
		dst[p_device_channels - 1] = (l + r) >> 16;
	}
}

// --- Server callbacks ---

void AudioDriverPulseAudio::pa_state_cb(pa_context *c, void *userdata) {
	AudioDriverPulseAudio *ad = static_cast<AudioDriverPulseAudio *>(userdata);
	switch (pa_context_get_state(c)) {
		case PA_CONTEXT_TERMINATED:
		case PA_CONTEXT_FAILED:
			ad->pa_ready = -1;
			break;
		case PA_CONTEXT_READY:
			ad->pa_ready = 1;
			break;
		default:
			break;
	}
}

void AudioDriverPulseAudio::pa_sink_info_cb(pa_context *c, const pa_sink_info *l, int eol, void *userdata) {
	AudioDriverPulseAudio *ad = static_cast<AudioDriverPulseAudio *>(userdata);
	// The end of the list, or a failed request (an unknown sink), still
	// counts, so the wait ends.
	if (eol == 0 && l) {
		ad->pa_map = l->channel_map;
	}
	ad->pa_status++;
}

void AudioDriverPulseAudio::pa_server_info_cb(pa_context *c, const pa_server_info *i, void *userdata) {
	AudioDriverPulseAudio *ad = static_cast<AudioDriverPulseAudio *>(userdata);
	if (i && i->default_sink_name) {
		ad->default_device = String::utf8(i->default_sink_name);
	}
	ad->pa_status++;
}

void AudioDriverPulseAudio::pa_sinklist_cb(pa_context *c, const pa_sink_info *l, int eol, void *userdata) {
	AudioDriverPulseAudio *ad = static_cast<AudioDriverPulseAudio *>(userdata);
	if (eol == 0 && l && l->name) {
		ad->pa_devices.push_back(String::utf8(l->name));
	}
	ad->pa_status++;
}

// --- Connection ---

bool AudioDriverPulseAudio::_wait_for_reply() {
	while (pa_status == 0) {
		// A server that went away fails the context; waiting on would spin.
		if (pa_mainloop_iterate(pa_ml, 1, nullptr) < 0 || pa_context_get_state(pa_ctx) != PA_CONTEXT_READY) {
			ERR_PRINT("pa_mainloop_iterate error");
			return false;
		}
	}
	return true;
}

bool AudioDriverPulseAudio::_is_connection_lost() const {
	if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(pa_ctx))) {
		return true;
	}
	return pa_str && !PA_STREAM_IS_GOOD(pa_stream_get_state(pa_str));
}

void AudioDriverPulseAudio::_close_context() {
	if (pa_ctx) {
		pa_context_disconnect(pa_ctx);
		pa_context_unref(pa_ctx);
		pa_ctx = nullptr;
	}
	if (pa_ml) {
		pa_mainloop_free(pa_ml);
		pa_ml = nullptr;
	}
}

void AudioDriverPulseAudio::detect_channels() {
	pa_channel_map_init_stereo(&pa_map);

	String device = device_name;
	if (device_name == "Default") {
		pa_status = 0;
		pa_operation *op = pa_context_get_server_info(pa_ctx, pa_server_info_cb, this);
		if (!op) {
			ERR_PRINT("pa_context_get_server_info error");
			return;
		}
		bool replied = _wait_for_reply();
		pa_operation_unref(op);
		if (!replied) {
			return;
		}
		device = default_device;
	}

	// Passed whole: sink names have no length limit of ours.
	CharString name = device.utf8();
	pa_status = 0;
	pa_operation *op = pa_context_get_sink_info_by_name(pa_ctx, name.get_data(), pa_sink_info_cb, this);
	if (!op) {
		ERR_PRINT("pa_context_get_sink_info_by_name error");
		return;
	}
	_wait_for_reply();
	pa_operation_unref(op);
}

Error AudioDriverPulseAudio::init_device() {
	if (device_name != "Default" && get_device_list().find(device_name) == -1) {
		device_name = "Default";
		new_device = "Default";
	}

	detect_channels();
	channels = get_mix_channels_for_device(pa_map.channels);
	if (channels == 0) {
		WARN_PRINT("PulseAudio: Unsupported number of channels: " + itos(pa_map.channels));
		pa_channel_map_init_stereo(&pa_map);
		channels = 2;
	}

	int latency = GLOBAL_DEF("audio/output_latency", 15);
	buffer_frames = get_buffer_frames_for_latency(latency, mix_rate);
	pa_buffer_size = buffer_frames * pa_map.channels;

	if (OS::get_singleton()->is_stdout_verbose()) {
		print_line("PulseAudio: detected " + itos(pa_map.channels) + " channels");
		print_line("PulseAudio: audio buffer frames: " + itos(buffer_frames) + " calculated latency: " + itos(buffer_frames * 1000 / mix_rate) + "ms");
	}

	pa_sample_spec spec;
	spec.format = PA_SAMPLE_S16LE;
	spec.channels = pa_map.channels;
	spec.rate = mix_rate;
	pa_str = pa_stream_new(pa_ctx, "Sound", &spec, &pa_map);
	if (!pa_str) {
		ERR_PRINT("PulseAudio: pa_stream_new error: " + String(pa_strerror(pa_context_errno(pa_ctx))));
		ERR_FAIL_V(ERR_CANT_OPEN);
	}

	pa_buffer_attr attr;
	// Four output blocks of 16-bit samples.
	attr.tlength = pa_buffer_size * sizeof(int16_t) * 4;
	attr.maxlength = (uint32_t)-1;
	attr.prebuf = (uint32_t)-1;
	attr.minreq = (uint32_t)-1;
	attr.fragsize = (uint32_t)-1;

	int flags = PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE;
	CharString dev = device_name.utf8();
	const char *dev_name = device_name == "Default" ? nullptr : dev.get_data();
	int error_code = pa_stream_connect_playback(pa_str, dev_name, &attr, (pa_stream_flags_t)flags, nullptr, nullptr);
	ERR_FAIL_COND_V(error_code < 0, ERR_CANT_OPEN);

	// Zeroed: silence until the server writes into the block.
	samples_in.resize(buffer_frames * channels);
	samples_out.resize(pa_buffer_size);
	memset(samples_in.ptrw(), 0, samples_in.size() * sizeof(int32_t));
	memset(samples_out.ptrw(), 0, samples_out.size() * sizeof(int16_t));
	return OK;
}

void AudioDriverPulseAudio::finish_device() {
	if (pa_str) {
		pa_stream_disconnect(pa_str);
		pa_stream_unref(pa_str);
		pa_str = nullptr;
	}
}

Error AudioDriverPulseAudio::init() {
	active = false;
	thread_exited = false;
	exit_thread = false;
	mix_rate = GLOBAL_DEF("audio/mix_rate", 44100);

	pa_ml = pa_mainloop_new();
	ERR_FAIL_COND_V(pa_ml == NULL, ERR_CANT_OPEN);
	pa_ctx = pa_context_new(pa_mainloop_get_api(pa_ml), "Zelvo");
	if (!pa_ctx) {
		_close_context();
	}
	ERR_FAIL_COND_V(pa_ctx == NULL, ERR_CANT_OPEN);

	pa_ready = 0;
	pa_context_set_state_callback(pa_ctx, pa_state_cb, this);
	if (pa_context_connect(pa_ctx, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
		_close_context();
		return ERR_CANT_OPEN;
	}
	while (pa_ready == 0) {
		if (pa_mainloop_iterate(pa_ml, 1, nullptr) < 0) {
			pa_ready = -1; // A broken loop never brings the context up.
		}
	}
	if (pa_ready < 0) {
		_close_context();
		return ERR_CANT_OPEN;
	}

	// Without a device there is nothing to play: release everything, so
	// the next driver gets its turn.
	if (init_device() != OK) {
		finish_device();
		_close_context();
		return ERR_CANT_OPEN;
	}

	mutex = Mutex::create(true);
	thread = Thread::create(AudioDriverPulseAudio::thread_func, this);
	if (!thread) {
		if (mutex) {
			memdelete(mutex);
			mutex = nullptr;
		}
		finish_device();
		_close_context();
	}
	ERR_FAIL_COND_V(!thread, ERR_CANT_OPEN);
	return OK;
}

// --- Mixing thread ---

bool AudioDriverPulseAudio::_write_block() {
	const uint8_t *ptr = reinterpret_cast<const uint8_t *>(samples_out.ptr());
	size_t left = pa_buffer_size * sizeof(int16_t);
	while (left > 0) {
		if (_is_connection_lost()) {
			return false;
		}
		// The rest of the block would go to a stream about to close.
		if (exit_thread || new_device != device_name) {
			return true;
		}
		size_t bytes = pa_stream_writable_size(pa_str);
		if (bytes == (size_t)-1) {
			bytes = 0;
		}
		if (bytes > 0) {
			size_t to_write = MIN(bytes, left);
			if (pa_stream_write(pa_str, ptr, to_write, nullptr, 0LL, PA_SEEK_RELATIVE) == 0) {
				ptr += to_write;
				left -= to_write;
			}
			continue;
		}
		int dispatched = pa_mainloop_iterate(pa_ml, 0, nullptr);
		if (dispatched < 0) {
			return false;
		}
		if (dispatched == 0) {
			unlock();
			OS::get_singleton()->delay_usec(1000);
			lock();
		}
	}
	return true;
}

void AudioDriverPulseAudio::thread_func(void *p_udata) {
	AudioDriverPulseAudio *ad = static_cast<AudioDriverPulseAudio *>(p_udata);

	while (!ad->exit_thread) {
		if (ad->active) {
			ad->lock();
			ad->audio_server_process(ad->buffer_frames, ad->samples_in.ptrw());
			ad->unlock();
			convert_block(ad->samples_in.ptr(), ad->samples_out.ptrw(), ad->buffer_frames, ad->channels, ad->pa_map.channels);
		} else {
			memset(ad->samples_out.ptrw(), 0, ad->samples_out.size() * sizeof(int16_t));
		}

		ad->lock();
		while (pa_mainloop_iterate(ad->pa_ml, 0, nullptr) > 0) {
		}

		bool ok = !ad->_is_connection_lost();
		if (ok && pa_stream_get_state(ad->pa_str) == PA_STREAM_READY) {
			ok = ad->_write_block();
		}
		if (!ok) {
			// Nothing can be played any more; stop as a failed switch does.
			ERR_PRINT("PulseAudio: connection to the server lost");
			ad->active = false;
			ad->exit_thread = true;
			ad->unlock();
			break;
		}

		if (ad->new_device != ad->device_name && !ad->_switch_device()) {
			ad->active = false;
			ad->exit_thread = true;
			ad->unlock();
			break;
		}
		ad->unlock();
	}

	ad->thread_exited = true;
}

bool AudioDriverPulseAudio::_switch_device() {
	device_name = new_device;
	finish_device();
	if (init_device() == OK) {
		return true;
	}
	ERR_PRINT("PulseAudio: init_device error");
	finish_device();
	device_name = "Default";
	new_device = "Default";
	if (init_device() == OK) {
		return true;
	}
	finish_device();
	return false;
}

// --- Interface ---

void AudioDriverPulseAudio::start() {
	active = true;
}

int AudioDriverPulseAudio::get_mix_rate() const {
	return mix_rate;
}

AudioDriver::SpeakerMode AudioDriverPulseAudio::get_speaker_mode() const {
	return get_speaker_mode_by_total_channels(channels);
}

Array AudioDriverPulseAudio::get_device_list() {
	lock();
	pa_devices.clear();
	pa_devices.push_back("Default");
	if (pa_ctx) {
		pa_status = 0;
		pa_operation *op = pa_context_get_sink_info_list(pa_ctx, pa_sinklist_cb, this);
		if (op) {
			_wait_for_reply();
			pa_operation_unref(op);
		} else {
			ERR_PRINT("pa_context_get_sink_info_list error");
		}
	}
	Array list = pa_devices.duplicate();
	unlock();
	return list;
}

String AudioDriverPulseAudio::get_device() {
	lock();
	String name = device_name;
	unlock();
	return name;
}

void AudioDriverPulseAudio::set_device(String p_device) {
	lock();
	new_device = p_device;
	unlock();
}

void AudioDriverPulseAudio::lock() {
	// Made before the thread starts and freed after it ends, so the thread's
	// first lock already holds it.
	if (!mutex) {
		return;
	}
	mutex->lock();
}

void AudioDriverPulseAudio::unlock() {
	if (!mutex) {
		return;
	}
	mutex->unlock();
}

void AudioDriverPulseAudio::finish() {
	if (!thread) {
		return;
	}
	exit_thread = true;
	Thread::wait_to_finish(thread);
	finish_device();
	_close_context();
	memdelete(thread);
	thread = nullptr;
	if (mutex) {
		memdelete(mutex);
		mutex = nullptr;
	}
}

real_t AudioDriverPulseAudio::get_latency() {
	if (latency != 0) {
		return latency;
	}
	lock();
	if (pa_str && pa_stream_get_state(pa_str) == PA_STREAM_READY) {
		pa_usec_t usec = 0;
		int negative = 0;
		if (pa_stream_get_latency(pa_str, &usec, &negative) >= 0 && !negative && usec > 0) {
			latency = double(usec) / 1000000.0;
		}
	}
	unlock();
	return latency;
}

AudioDriverPulseAudio::AudioDriverPulseAudio() {
	memset(&pa_map, 0, sizeof(pa_map));
}
