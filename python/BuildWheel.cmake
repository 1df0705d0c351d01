# Makes the runnable package in the build folder and the wheel beside it (cmake -P):
#   STAGE/tavrin/          the package's files, with the library just built in tavrin/_lib/
#   OUT_DIR/tavrin-*.whl   a wheel of it, for the platform the library was built for
# Inputs: SOURCE_DIR (python/), SIGNATURE_TABLE (the exports' table read from the library's
# header), STAGE, OUT_DIR, LIBRARY and SIM_LIBRARY (the built files), PYTHON, PLATFORM_TAG.
file(REMOVE_RECURSE ${STAGE}/tavrin ${STAGE}/build ${STAGE}/tavrin.egg-info)
file(GLOB package_files ${SOURCE_DIR}/tavrin/*.py)
file(COPY ${package_files} ${SIGNATURE_TABLE} DESTINATION ${STAGE}/tavrin)
file(COPY ${SOURCE_DIR}/pyproject.toml DESTINATION ${STAGE})

# The library finds libTavrinSim.so beside itself, wherever the package is put.
set(bundle ${STAGE}/tavrin/_lib)
file(MAKE_DIRECTORY ${bundle})
file(COPY_FILE ${LIBRARY} ${bundle}/libTavrinComm.so)
file(COPY_FILE ${SIM_LIBRARY} ${bundle}/libTavrinSim.so)
file(RPATH_SET FILE ${bundle}/libTavrinComm.so NEW_RPATH "$ORIGIN")

execute_process(
    COMMAND ${PYTHON} -m build --no-isolation --wheel --outdir ${OUT_DIR}
            -C--build-option=--plat-name=${PLATFORM_TAG} ${STAGE}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "building the Python wheel failed:\n${output}")
endif()
