#include "servers/audio/audio_driver_dummy.h"

#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "core/project_settings.h"

#include <string.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

struct AudioDriverDummy::Alarm {
	std::mutex lock;
	std::condition_variable rang;
};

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
	alarm = memnew(Alarm);
	Thread::Settings settings;
	settings.priority = Thread::PRIORITY_NORMAL;
	thread = Thread::create(AudioDriverDummy::thread_func, this, settings);
	if (!thread) {
		// Leave nothing behind, so finish stays a no-op.
		memdelete(mutex);
		mutex = nullptr;
		memdelete(alarm);
		alarm = nullptr;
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
		ad->rest(usdelay);
	}
	ad->thread_exited = true;
}

void AudioDriverDummy::rest(uint64_t p_usec) {
	std::unique_lock<std::mutex> guard(alarm->lock);
	alarm->rang.wait_for(guard, std::chrono::microseconds(p_usec), [this]() { return exit_thread.load(); });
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
	{
		// Set under the lock, so the thread can't miss the wake-up between
		// its check and its wait.
		std::lock_guard<std::mutex> guard(alarm->lock);
		exit_thread = true;
		alarm->rang.notify_all();
	}
	Thread::wait_to_finish(thread);
	memdelete(alarm);
	alarm = nullptr;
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
