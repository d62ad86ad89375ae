export {
  PUBLIC_SPACES_DIRECTORY_PATH,
  PUBLIC_EXPORTS_DIRECTORY_PATH,
} from "$env/static/public";
