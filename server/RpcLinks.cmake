# Links of the server's transport (RpcDispatcher, InProcessRpcChannel,
# HttpRpcServer): the client side in data, cpp-httplib with OpenSSL. The
# packaged cpp-httplib is a compiled library; its pkg-config flags carry the
# feature macros it was built with, which must match ours. Safe to include
# more than once (server/CMakeLists.txt, and data/ defers an include too).
get_property(rpc_links_done GLOBAL PROPERTY VARUNO_RPC_LINKS_DONE)
if(TARGET server AND NOT rpc_links_done)
  set_property(GLOBAL PROPERTY VARUNO_RPC_LINKS_DONE TRUE)
  find_package(OpenSSL REQUIRED)
  find_package(Threads REQUIRED)
  pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
  target_link_libraries(server PUBLIC data PRIVATE PkgConfig::CPPHTTPLIB OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
endif()
