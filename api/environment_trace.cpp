// The environment's API trace: the trace stream named by the options, the
// tracer chosen by them, and the one place every traced call goes through,
// so that a failing tracer can never change what the call answers.
#include <iostream>

#include "api/environment.h"
#include "foundation/safe_file.h"
#include "smtlib/c_api_tracer.h"
#include "smtlib/smtlib2_api_tracer.h"

namespace bron {

void Environment::set_up_tracing()
{
    int mode = config.api_call_trace;
    if (mode == 0) {
        return;
    }
    std::string const& path = config.api_call_trace_filename;
    std::ostream* stream = &std::cout;
    if (!path.empty()) {
        // The name comes from an option: a link or someone else's file under
        // it is refused like an unwritable one.
        auto* file = new private_file_ostream(path.c_str());
        if (!file->is_open()) {
            delete file;
            logger("ENV") << loglevel(1) << "WARNING: can't open file `" << path
                          << "' for writing, tracing of API calls disabled" << endlog;
            return;
        }
        stream = file;
    }
    trace_stream = stream;
    bool dump = config.api_call_trace_dump_config;
    try {
        if (mode == 2) {
            tracer = new CApiTracer(&config, manager, *trace_stream, dump);
        } else if (mode == 1 || mode == 3) {
            tracer = new SmtLib2ApiTracer(&config, manager, *trace_stream, mode == 1, dump);
        } else {
            logger("ENV") << loglevel(1) << "WARNING: unknown API call trace mode " << mode
                          << ", tracing of API calls disabled" << endlog;
            close_trace();
        }
    } catch (std::exception const& e) {
        logger("ENV") << loglevel(1) << "WARNING: API call tracing failed (" << e.what()
                      << "), tracing of API calls disabled" << endlog;
        close_trace();
    }
}

void Environment::run_tracer(std::function<void(ApiTracer&)> const& op)
{
    try {
        op(*tracer);
    } catch (std::exception const& e) {
        // A trace missing this call would no longer replay the run, so it
        // ends here; the call itself goes on as if there were no tracer.
        logger("ENV") << loglevel(1) << "WARNING: API call tracing failed (" << e.what()
                      << "), tracing of API calls disabled" << endlog;
        try {
            tracer->trace_stopped(e.what());
        } catch (std::exception const&) {
            // Nothing more can be written; the stream is closed below.
        }
        close_trace();
    }
}

void Environment::close_trace()
{
    delete tracer;
    tracer = nullptr;
    if (trace_stream != &std::cout) {
        delete trace_stream;
    } else if (trace_stream != nullptr) {
        trace_stream->flush();
    }
    trace_stream = nullptr;
}

} // namespace bron
