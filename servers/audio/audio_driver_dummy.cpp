#include "servers/audio/audio_driver_dummy.h"

#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/project_settings.h"

#include <string.h>

Error AudioDriverDummy::init() {
	if (samples) {
		memfree(samples);
		samples = nullptr;
	}
	mix_rate = 44100;
	speaker_mode = SPEAKER_MODE_STEREO;
	channel_count = 2;
	mixing = false;
	thread_exited = false;
	exit_thread = false;

	int latency = GLOBAL_DEF("audio/output_latency", 15);
	buffer_frames = get_buffer_frames_for_latency(latency, mix_rate);
	size_t bytes = sizeof(int32_t) * buffer_frames * channel_count;
	samples = (int32_t *)memalloc(bytes);
	ERR_FAIL_COND_V(!samples, ERR_OUT_OF_MEMORY);
	memset(samples, 0, bytes);

	mutex = Mutex::create(true);
	Thread::Settings settings;
	settings.priority = Thread::PRIORITY_NORMAL;
	thread = Thread::create(AudioDriverDummy::thread_func, this, settings);
	if (!thread) {
		// Leave nothing behind, so finish stays a no-op.
		memdelete(mutex);
		mutex = nullptr;
		memfree(samples);
		samples = nullptr;
		ERR_FAIL_V(ERR_CANT_CREATE);
	}
	return OK;
}

void AudioDriverDummy::thread_func(void *p_udata) {
	AudioDriverDummy *ad = static_cast<AudioDriverDummy *>(p_udata);
	uint64_t usdelay = (ad->buffer_frames / float(ad->mix_rate)) * 1000000;
	while (!ad->exit_thread) {
		if (ad->mixing) {
			ad->lock();
			ad->audio_server_process(ad->buffer_frames, ad->samples);
			ad->unlock();
		}
		OS::get_singleton()->delay_usec(usdelay);
	}
	ad->thread_exited = true;
}

void AudioDriverDummy::start() {
	mixing = true;
}

void AudioDriverDummy::lock() {
	// Made before the thread starts and freed after it ends, so the thread's
	// first lock already holds it.
	if (!mutex) {
		return;
	}
	mutex->lock();
}

void AudioDriverDummy::unlock() {
	if (!mutex) {
		return;
	}
	mutex->unlock();
}

void AudioDriverDummy::finish() {
	if (!thread) {
		return;
	}
	exit_thread = true;
	Thread::wait_to_finish(thread);
	if (samples) {
		memfree(samples);
		samples = nullptr;
	}
	memdelete(thread);
	thread = nullptr;
	if (mutex) {
		memdelete(mutex);
		mutex = nullptr;
	}
}

AudioDriverDummy::~AudioDriverDummy() {
	if (samples) {
		memfree(samples);
	}
}
